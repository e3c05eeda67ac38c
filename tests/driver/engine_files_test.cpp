// The data files beside the engine when they are not what the engine wrote: links, FIFOs, devices.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "tests/driver/exit_files.h"
#include "tests/support/engine_run.h"

namespace {

const char* const STARTED = "feature done=1\n";
// Only keeps a broken engine from hanging the test run; a sound one ends at once.
constexpr int SAFETY_SECONDS = 60;

bool isRegularFile(const std::string& path) {
    struct stat status;
    return lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

bool isLink(const std::string& path) {
    struct stat status;
    return lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

enum class Planted { DEVICE_LINK, FIFO };

void plant(const EngineDir& dir, const std::string& name, Planted kind) {
    std::string path = dir.path() + "/" + name;
    if (kind == Planted::DEVICE_LINK) {
        ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0);
    } else {
        ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
    }
}

const struct {
    const char* name;
    Planted kind;
} PLANTED_KINDS[] = {{"a link to /dev/zero", Planted::DEVICE_LINK}, {"a FIFO", Planted::FIFO}};

// Runs the engine on input and waits for its end; false when it did not end within the safety limit.
bool runToEnd(const EngineDir& dir, const std::string& input, EngineRun* run,
              const EngineOptions& options = {}) {
    std::unique_ptr<EngineProcess> engine = dir.start(options);
    engine->send(input);
    engine->closeInput();
    if (!engine->waitForExit(SAFETY_SECONDS)) return false;
    *run = engine->wait();
    return true;
}

// A book or learn file that is no regular file is one that cannot be opened: the engine says so and plays
// on; at exit the learn file is written as a regular file in place of what was there.
TEST(EngineFiles, BookOrLearnFileThatIsNoRegularFileCountsAsMissing) {
    const struct {
        const char* file;
        const char* notFound;
    } files[] = {{"tavrik.boo", "# ... not found  \n"}, {"tavrik.lrn", " file not found\n"}};
    for (const auto& f : files) {
        for (const auto& k : PLANTED_KINDS) {
            SCOPED_TRACE(std::string(f.file) + " as " + k.name);
            EngineDir dir;
            plant(dir, f.file, k.kind);
            EngineRun run;
            ASSERT_TRUE(runToEnd(dir, "force\ne2e4\nquit\n", &run));
            EXPECT_EQ(run.status, 0);
            EXPECT_EQ(run.err, "");
            EXPECT_NE(run.out.find(f.notFound), std::string::npos) << run.out;
            EXPECT_NE(run.out.find(STARTED), std::string::npos);
            EXPECT_TRUE(isRegularFile(dir.path() + "/tavrik.lrn"));
            EXPECT_EQ(dir.readFile("tavrik_games.pgn"), " 1. e2e4 \n");
        }
    }
}

// The games file is skipped silently when it is no regular file.
TEST(EngineFiles, GamesFileThatIsNoRegularFileIsSkipped) {
    for (const auto& k : PLANTED_KINDS) {
        SCOPED_TRACE(k.name);
        EngineDir dir;
        plant(dir, "tavrik_games.pgn", k.kind);
        EngineRun run;
        ASSERT_TRUE(runToEnd(dir, "force\ne2e4\nquit\n", &run));
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_FALSE(isRegularFile(dir.path() + "/tavrik_games.pgn"));
        EXPECT_TRUE(isRegularFile(dir.path() + "/tavrik.lrn"));
    }
}

// The log file is skipped silently when it is no regular file; a second instance writes its line there.
TEST(EngineFiles, LogFileThatIsNoRegularFileIsSkipped) {
    for (const auto& k : PLANTED_KINDS) {
        SCOPED_TRACE(k.name);
        EngineDir dir;
        plant(dir, "tavrik.log", k.kind);
        std::unique_ptr<EngineProcess> first = dir.start();
        ASSERT_TRUE(first->waitForOutput(STARTED));
        EngineOptions options;
        options.sameInstanceAs = first.get();
        EngineRun second;
        ASSERT_TRUE(runToEnd(dir, "force\ne2e4\nquit\n", &second, options));
        EXPECT_EQ(second.status, 0);
        EXPECT_EQ(second.err, "");
        EXPECT_EQ(dir.readFile("tavrik_games.pgn"), " 1. e2e4 \n");
        first->send("quit\n");
        EXPECT_EQ(first->wait().status, 0);
        EXPECT_FALSE(isRegularFile(dir.path() + "/tavrik.log"));
    }
}

// A link planted under the learn file's temporary name must not carry the save into another file.
TEST(EngineFiles, LearnFileSaveIgnoresAPlantedLink) {
    EngineDir dir;
    dir.writeFile("victim", "keep me");
    ASSERT_EQ(symlink("victim", (dir.path() + "/tavrik.lrn.tmp").c_str()), 0);
    EngineRun run = dir.run("quit\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(dir.readFile("victim"), "keep me");
    EXPECT_TRUE(isRegularFile(dir.path() + "/tavrik.lrn"));
    EXPECT_EQ(countLearnRecords(dir.readFile("tavrik.lrn")), 0);
    EXPECT_FALSE(dir.hasFile("tavrik.lrn.tmp"));
    EXPECT_FALSE(isLink(dir.path() + "/tavrik.lrn.tmp"));
}

// A book too large to wait for: termination ends the reading, and the cut book is not saved as the learn
// file, which would stand in for the whole book from then on.
TEST(EngineFiles, TerminationDuringAHugeBookEndsTheEngine) {
    EngineDir dir;
    std::string book = dir.path() + "/tavrik.boo";
    dir.writeFile("tavrik.boo", "");
    // Holes use no disk space; a build with a 32-bit file offset reads files of up to 2 GB.
    const off_t size =
        sizeof(off_t) >= 8 ? static_cast<off_t>(INT64_C(1) << 40) : static_cast<off_t>(INT32_MAX);
    ASSERT_EQ(truncate(book.c_str(), size), 0);
    std::unique_ptr<EngineProcess> engine = dir.start();
    ASSERT_TRUE(engine->waitForOutput("# load open book file"));
    engine->signal(SIGTERM);
    ASSERT_TRUE(engine->waitForExit(SAFETY_SECONDS));
    EngineRun run = engine->wait();
    EXPECT_EQ(run.status, 0);
    EXPECT_FALSE(dir.hasFile("tavrik.lrn"));
}

}  // namespace
