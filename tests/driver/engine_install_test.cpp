// What a user gets from a build and an install: the engine with its book and learn file, starting
// cleanly wherever it is started from. Through the real binary and the real install step.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/driver/exit_files.h"
#include "tests/support/engine_run.h"

namespace {

namespace fs = std::filesystem;

const fs::path BUILD_DIR = fs::path(TAVRIK_BINARY).parent_path();

std::string readBytes(const fs::path& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return "";
    std::string bytes;
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, n);
    std::fclose(file);
    return bytes;
}

// Front ends take an engine line with one of these words for a failed start.
void expectCleanStart(const EngineRun& run) {
    for (const char* word : {"not found", "error", "Error"}) {
        EXPECT_EQ(run.out.find(word), std::string::npos) << word << " in:\n" << run.out;
        EXPECT_EQ(run.err.find(word), std::string::npos) << word << " in:\n" << run.err;
    }
    EXPECT_EQ(run.status, 0);
}

// A directory of the test's own, removed at the end.
class ScratchDir {
public:
    ScratchDir() {
        char pattern[] = "/tmp/tavrik-install-XXXXXX";
        if (mkdtemp(pattern) != nullptr) dir = pattern;
    }
    ~ScratchDir() {
        if (dir.empty()) return;
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& path() const { return dir; }

private:
    std::string dir;
};

// Installs the build under the prefix with the real install step; bin is where the programs went.
void installInto(const ScratchDir& prefix, fs::path& bin) {
    ASSERT_FALSE(prefix.path().empty());
    std::string command = std::string("'") + TAVRIK_CMAKE_COMMAND + "' --install '" + BUILD_DIR.string() +
                          "' --prefix '" + prefix.path() + "' >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    bin = fs::canonical(prefix.path()) / "bin";
}

class Install : public ::testing::Test {
protected:
    void SetUp() override {
        if (!TAVRIK_LEARN_FILE) GTEST_SKIP() << "configured without the learn file";
    }
};

// The learn file of the build is the one the engine writes at its first "quit" beside the shipped book.
TEST_F(Install, BuildLearnFileIsWhatAFirstQuitWrites) {
    EngineDir dir;
    dir.writeFile("tavrik.boo", readBytes(fs::path(TAVRIK_SOURCE_DIR) / "data" / "tavrik.boo"));
    EngineRun run = dir.run("quit\n");
    ASSERT_EQ(run.status, 0);
    std::string firstQuit = dir.readFile("tavrik.lrn");
    ASSERT_GT(countLearnRecords(firstQuit), 0);
    // What the build made and installs; the copy beside the binary is the same until an engine started
    // from the build tree saves what it learned there.
    EXPECT_TRUE(readBytes(BUILD_DIR / "learn-file" / "tavrik.lrn") == firstQuit);
    EXPECT_GT(countLearnRecords(readBytes(BUILD_DIR / "tavrik.lrn")), 0);
}

TEST_F(Install, InstalledTreeStartsCleanlyAndKeepsToItsDirectory) {
    ScratchDir prefix;
    fs::path bin;
    ASSERT_NO_FATAL_FAILURE(installInto(prefix, bin));
    for (const char* name : {"tavrik", "tavrik.boo", "tavrik.lrn"})
        EXPECT_TRUE(fs::exists(bin / name)) << name;
    std::string learnFile = readBytes(bin / "tavrik.lrn");
    EXPECT_TRUE(learnFile == readBytes(BUILD_DIR / "learn-file" / "tavrik.lrn"));

    EngineDir scratch;  // only for running engines: the installed one is started, not this copy
    ScratchDir elsewhere;
    const std::string loaded = "# load learn file--> " + (bin / "tavrik.lrn").string() + " - .... done\n";
    EngineOptions byPath;
    byPath.binary = (bin / "tavrik").string();
    EngineRun run = scratch.run("quit\n", byPath);
    expectCleanStart(run);
    EXPECT_NE(run.out.find(loaded), std::string::npos) << run.out;

    EngineOptions throughPath;
    throughPath.binary = byPath.binary;
    throughPath.invocationPath = "tavrik";
    throughPath.searchPath = bin.string() + ":/usr/bin:/bin";
    throughPath.workingDirectory = elsewhere.path();
    run = scratch.run("force\ne2e4\nquit\n", throughPath);
    expectCleanStart(run);
    EXPECT_NE(run.out.find(loaded), std::string::npos) << run.out;
    EXPECT_TRUE(fs::is_empty(elsewhere.path()));
    EXPECT_EQ(readBytes(bin / "tavrik_games.pgn"), "\n 1. e2e4 \n");
}

// An install the user cannot write to: the engine plays and says nothing a front end takes for a
// failure; what it learns is lost at exit, and the files stay as they were.
TEST_F(Install, ReadOnlyInstallPlaysAndLeavesItsFilesAlone) {
    ScratchDir prefix;
    fs::path bin;
    ASSERT_NO_FATAL_FAILURE(installInto(prefix, bin));
    std::string learnFile = readBytes(bin / "tavrik.lrn");
    EngineDir scratch;
    EngineOptions options;
    options.binary = (bin / "tavrik").string();
    options.readOnlyDirectory = bin.string();
    EngineRun run = scratch.run("st 1\ne2e4\nquit\n", options);
    if (run.status == READ_ONLY_UNAVAILABLE) GTEST_SKIP() << "no read-only mount for the test here";
    expectCleanStart(run);
    EXPECT_NE(run.out.find("\nmove "), std::string::npos) << run.out;
    EXPECT_TRUE(readBytes(bin / "tavrik.lrn") == learnFile);
    EXPECT_FALSE(fs::exists(bin / "tavrik_games.pgn"));
    EXPECT_FALSE(fs::exists(bin / "tavrik.lrn.tmp"));
}

}  // namespace
