/*
 * Checks how the engine turns the path it was started with into the names of its files.
 * deriveProgramDir is called with a buffer of the test's own, and its result is 1 when the
 * directory fits and 0 when it does not. buildFileNames puts the directory in front of four fixed
 * names and stores them in global buffers, so the fixture saves and restores those around each of
 * its tests.
 */
#include "driver/engine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace {

struct DirCase {
    const char* path;
    const char* dir;
};

TEST(ProgramDir, IsCutAfterTheLastBackslashElseTheLastSlash) {
    // A backslash wins even over a later slash, as in the "engines/tavrik" row. A path without
    // either separator gives an empty directory, which still counts as success.
    const DirCase cases[] = {
        {"/usr/local/bin/tavrik", "/usr/local/bin/"},
        {"./tavrik", "./"},
        {"tavrik", ""},
        {"", ""},
        {"C:\\chess\\tavrik.exe", "C:\\chess\\"},
        {"C:\\chess\\engines/tavrik/tavrik", "C:\\chess\\"},
        {"/home/a\\b/tavrik", "/home/a\\"},
        {"dir/", "dir/"},
    };
    for (const DirCase& c : cases) {
        SCOPED_TRACE(c.path);
        // The old content proves that an empty result is really written and not just left over
        // from a blank buffer.
        char dir[FILE_NAME_SIZE] = "junk";
        EXPECT_EQ(deriveProgramDir(c.path, dir, sizeof dir), 1);
        EXPECT_STREQ(dir, c.dir);
    }
    char dir[FILE_NAME_SIZE] = "junk";
    // A null path is treated like an empty one.
    EXPECT_EQ(deriveProgramDir(nullptr, dir, sizeof dir), 1);
    EXPECT_STREQ(dir, "");
}

TEST(ProgramDir, TooLongForItsBufferStaysEmpty) {
    // 1023 letters and the slash make 1024 characters, which leaves no room for the NUL. One
    // letter less gives 1023, the longest directory that fits.
    std::string path = std::string(1023, 'd') + "/tavrik";
    char dir[FILE_NAME_SIZE] = "junk";
    EXPECT_EQ(deriveProgramDir(path.c_str(), dir, sizeof dir), 0);
    EXPECT_STREQ(dir, "");
    path = std::string(1022, 'd') + "/tavrik";
    EXPECT_EQ(deriveProgramDir(path.c_str(), dir, sizeof dir), 1);
    EXPECT_EQ(std::strlen(dir), 1023u);
}

class FileNamesTest : public ::testing::Test {
protected:
    // Whole buffers are copied, not just the text up to the NUL, so each global comes back exactly
    // as it was.
    void SetUp() override {
        std::memcpy(saved[0], gamesFileName, FILE_NAME_SIZE);
        std::memcpy(saved[1], bookFileName, FILE_NAME_SIZE);
        std::memcpy(saved[2], learnFileName, FILE_NAME_SIZE);
        std::memcpy(saved[3], logFileName, FILE_NAME_SIZE);
    }
    void TearDown() override {
        std::memcpy(gamesFileName, saved[0], FILE_NAME_SIZE);
        std::memcpy(bookFileName, saved[1], FILE_NAME_SIZE);
        std::memcpy(learnFileName, saved[2], FILE_NAME_SIZE);
        std::memcpy(logFileName, saved[3], FILE_NAME_SIZE);
    }
    // One row per name in the order games, book, learn, log; SetUp and TearDown must use the same
    // order.
    char saved[4][FILE_NAME_SIZE];
};

TEST_F(FileNamesTest, AreBuiltBesideTheProgram) {
    buildFileNames("/opt/chess\\bin/tavrik");
    EXPECT_STREQ(gamesFileName, "/opt/chess\\tavrik_games.pgn");
    EXPECT_STREQ(bookFileName, "/opt/chess\\tavrik.boo");
    EXPECT_STREQ(learnFileName, "/opt/chess\\tavrik.lrn");
    EXPECT_STREQ(logFileName, "/opt/chess\\tavrik.log");
    buildFileNames("./tavrik");
    EXPECT_STREQ(gamesFileName, "./tavrik_games.pgn");
    EXPECT_STREQ(logFileName, "./tavrik.log");
}

// A bare name, as a start through PATH gives it, says nothing about the directory: the running executable's
// own path does (the tests lie beside the engine).
TEST_F(FileNamesTest, BareNameTakesTheDirectoryOfTheExecutable) {
    // parent_path drops the trailing slash, while the built names need it, so it is added back.
    std::string dir = std::filesystem::canonical(TAVRIK_BINARY).parent_path().string() + "/";
    const char* bareNames[] = {"tavrik", "", nullptr};
    for (const char* name : bareNames) {
        SCOPED_TRACE(name == nullptr ? "(none)" : name);
        buildFileNames(name);
        EXPECT_EQ(std::string(gamesFileName), dir + "tavrik_games.pgn");
        EXPECT_EQ(std::string(bookFileName), dir + "tavrik.boo");
        EXPECT_EQ(std::string(learnFileName), dir + "tavrik.lrn");
        EXPECT_EQ(std::string(logFileName), dir + "tavrik.log");
    }
}

// A name that would not fit is left empty, never cut: "tavrik.boo" needs 10 characters beyond the directory
// and "tavrik_games.pgn" 16, and each buffer holds 1023 and the NUL.
TEST_F(FileNamesTest, NamesThatDoNotFitStayEmpty) {
    // The directory has 1013 characters with its slash. The short names reach 1013 + 10 = 1023 and
    // just fit, while the games name would need 1029.
    std::string dir = std::string(1012, 'd') + "/";
    buildFileNames((dir + "tavrik").c_str());
    EXPECT_STREQ(gamesFileName, "");
    EXPECT_EQ(std::string(bookFileName), dir + "tavrik.boo");
    EXPECT_EQ(std::string(learnFileName), dir + "tavrik.lrn");
    EXPECT_EQ(std::string(logFileName), dir + "tavrik.log");
    // With one more character the short names would need 1024, so all four stay empty. This also
    // shows that the names from the previous call are cleared.
    dir = std::string(1013, 'd') + "/";
    buildFileNames((dir + "tavrik").c_str());
    EXPECT_STREQ(gamesFileName, "");
    EXPECT_STREQ(bookFileName, "");
    EXPECT_STREQ(learnFileName, "");
    EXPECT_STREQ(logFileName, "");
    // Here the directory alone is already longer than a buffer.
    buildFileNames((std::string(3000, 'd') + "/tavrik").c_str());
    EXPECT_STREQ(bookFileName, "");
    EXPECT_STREQ(gamesFileName, "");
}

}  // namespace
