/*
 * Checks the calls that open, append to and create data files against whatever may already stand
 * at the path. Each test works in its own scratch directory and builds the obstacle with plain
 * system calls: a FIFO, a device, a directory or a link. The calls must then either return a
 * usable stream or refuse with a null pointer, without waiting and without touching what lies
 * behind a link they should not follow.
 */
#include "book/data_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

class DataFile : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so this must be an array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/tavrik-data-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        // rm removes the links themselves and does not follow them, so /dev/zero and the other
        // targets are not affected.
        std::string command = "rm -rf '" + dir + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
    std::string file(const char* name) const { return dir + "/" + name; }
    std::string dir;
};

std::string readAll(const std::string& path) {
    std::string text;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return text;
    // c is an int so that EOF stays distinct from a byte of value 255. A file that cannot be
    // opened reads as empty text.
    for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
    std::fclose(file);
    return text;
}

// Neither opening call may wait on what it finds: a FIFO without a writer or reader, a device, a directory.
TEST_F(DataFile, OnlyRegularFilesAreOpened) {
    const struct {
        const char* name;
        // Returns 0 on success. folder is needed only by the kind that also creates a target for
        // its link.
        int (*make)(const std::string& path, const std::string& folder);
        bool opens;
    } kinds[] = {
        {"a regular file",
         [](const std::string& path, const std::string&) {
             FILE* f = std::fopen(path.c_str(), "wb");
             return f == nullptr ? -1 : std::fclose(f);
         },
         true},
        {"a link to a regular file",
         [](const std::string& path, const std::string& folder) {
             FILE* f = std::fopen((folder + "/target").c_str(), "wb");
             if (f == nullptr || std::fclose(f) != 0) return -1;
             return symlink((folder + "/target").c_str(), path.c_str());
         },
         true},
        {"a FIFO", [](const std::string& path, const std::string&) { return mkfifo(path.c_str(), 0644); },
         false},
        {"a link to /dev/zero",
         [](const std::string& path, const std::string&) { return symlink("/dev/zero", path.c_str()); },
         false},
        {"a directory", [](const std::string& path, const std::string&) { return mkdir(path.c_str(), 0755); },
         false},
    };
    int n = 0;
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.name);
        // Names run from kind0 to kind4, because mkfifo, symlink and mkdir fail on a name that
        // exists.
        std::string path = file(("kind" + std::to_string(n++)).c_str());
        ASSERT_EQ(k.make(path, dir), 0);
        FILE* reading = openDataFileToRead(path.c_str());
        FILE* appending = openDataFileToAppend(path.c_str());
        EXPECT_EQ(reading != nullptr, k.opens);
        EXPECT_EQ(appending != nullptr, k.opens);
        if (reading != nullptr) {
            // Blocking again: the stream behaves like any other.
            EXPECT_EQ(fcntl(fileno(reading), F_GETFL) & O_NONBLOCK, 0);
            std::fclose(reading);
        }
        if (appending != nullptr) std::fclose(appending);
    }
}

// With a reader on the other end a FIFO opens for writing at once; it is refused all the same.
TEST_F(DataFile, FifoWithAReaderIsNoFileToAppendTo) {
    std::string path = file("fifo");
    ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
    // Without O_NONBLOCK this open would itself wait for a writer. The reader must stay open
    // during the append call: with no reader, a non-blocking open for writing fails anyway, and
    // the check of the file type would not be reached.
    int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(openDataFileToAppend(path.c_str()), nullptr);
    close(reader);
}

TEST_F(DataFile, AppendingCreatesAMissingFileAndKeepsWhatIsThere) {
    std::string path = file("log");
    for (const char* line : {"one\n", "two\n"}) {
        // The file is closed and reopened for each line, so a call that truncated would leave only
        // "two".
        FILE* f = openDataFileToAppend(path.c_str());
        ASSERT_NE(f, nullptr);
        std::fputs(line, f);
        std::fclose(f);
    }
    EXPECT_EQ(readAll(path), "one\ntwo\n");
    EXPECT_EQ(openDataFileToRead(file("missing").c_str()), nullptr);
}

// A link to nothing is not followed to make a file at its end.
TEST_F(DataFile, AppendingThroughADanglingLinkCreatesNothing) {
    std::string target = file("target");
    std::string path = file("log");
    ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
    EXPECT_EQ(openDataFileToAppend(path.c_str()), nullptr);
    // access looks at the target's own name, where the refused call must not have left a file.
    EXPECT_NE(access(target.c_str(), F_OK), 0);
}

TEST_F(DataFile, CreatedFileIsNewEvenOverALink) {
    std::string victim = file("victim");
    std::string path = file("new");
    FILE* f = std::fopen(victim.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("keep me", f);
    std::fclose(f);
    ASSERT_EQ(symlink(victim.c_str(), path.c_str()), 0);
    f = createDataFile(path.c_str());
    ASSERT_NE(f, nullptr);
    std::fputs("written", f);
    std::fclose(f);
    // A plain fopen for writing would have followed the link and put "written" into the victim;
    // instead the link itself has to be replaced by a new file.
    EXPECT_EQ(readAll(victim), "keep me");
    EXPECT_EQ(readAll(path), "written");
    struct stat status;
    // lstat looks at the name itself. stat would follow a link and report a regular file even if
    // the link were still there.
    ASSERT_EQ(lstat(path.c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    // Takes the path of a file and works on the directory holding it: 1 on success, 0 when that
    // directory does not exist.
    EXPECT_EQ(syncDirectoryOf(path.c_str()), 1);
    EXPECT_EQ(syncDirectoryOf(file("no/such/file").c_str()), 0);
}

}  // namespace
