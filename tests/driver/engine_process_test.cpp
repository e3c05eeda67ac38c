// The engine as a process: the instance test, signals and the exit steps.

#include <gtest/gtest.h>
#include <signal.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "book/store.h"
#include "tests/support/engine_run.h"

namespace {

const char* const STARTED = "feature done=1\n";
const char* const SECOND_INSTANCE_LOG = "error write learn---> 2 prog. run \n";

// Number of whole records in a learn file, or -1 when the file ends inside a record or a record is
// malformed.
int countLearnRecords(const std::string& bytes) {
    const size_t keyOffset = offsetof(StoredPosition, keyText);
    size_t at = 0;
    int records = 0;
    while (at < bytes.size()) {
        if (bytes.size() - at < keyOffset) return -1;
        int32_t size = 0;
        std::memcpy(&size, bytes.data() + at + offsetof(StoredPosition, recordSize), sizeof size);
        if (size <= static_cast<int32_t>(keyOffset) || static_cast<size_t>(size) > bytes.size() - at)
            return -1;
        if (std::memchr(bytes.data() + at + keyOffset, '\0', size - keyOffset) == nullptr) return -1;
        at += static_cast<size_t>(size);
        records++;
    }
    return records;
}

// Lines in a text, counted by their newlines.
int countLines(const std::string& text) {
    int lines = 0;
    for (char c : text) lines += c == '\n';
    return lines;
}

TEST(EngineProcess, SecondInstanceLeavesTheLearnFileToTheFirst) {
    EngineDir dir;
    std::unique_ptr<EngineProcess> first = dir.start();
    ASSERT_TRUE(first->waitForOutput(STARTED));
    EngineOptions options;
    options.sameInstanceAs = first.get();
    EngineRun second = dir.run("force\ne2e4\nquit\n", options);
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.err, "");
    EXPECT_EQ(dir.readFile("tavrik.log"), SECOND_INSTANCE_LOG);
    EXPECT_FALSE(dir.hasFile("tavrik.lrn"));
    EXPECT_EQ(dir.readFile("tavrik_games.pgn"), " 1. e2e4 \n");  // the games file is written all the same

    first->send("force\nd2d4\nquit\n");
    EngineRun run = first->wait();
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(dir.readFile("tavrik.log"), SECOND_INSTANCE_LOG);
    EXPECT_TRUE(dir.hasFile("tavrik.lrn"));
    EXPECT_EQ(dir.readFile("tavrik_games.pgn"), " 1. e2e4 \n 1. d2d4 \n");
}

// The mark goes with the process however it ends, so an engine started after a killed one saves normally.
TEST(EngineProcess, KilledInstanceLeavesNoMarkBehind) {
    EngineDir dir;
    std::unique_ptr<EngineProcess> first = dir.start();
    ASSERT_TRUE(first->waitForOutput(STARTED));
    first->signal(SIGKILL);
    EXPECT_EQ(first->wait().status, 128 + SIGKILL);
    EngineRun second = dir.run("quit\n");
    EXPECT_EQ(second.status, 0);
    EXPECT_FALSE(dir.hasFile("tavrik.log"));
    EXPECT_TRUE(dir.hasFile("tavrik.lrn"));
}

// xboard sends SIGINT before each of its moves.
TEST(EngineProcess, InterruptSignalChangesNothing) {
    EngineDir dir;
    std::unique_ptr<EngineProcess> engine = dir.start();
    ASSERT_TRUE(engine->waitForOutput(STARTED));
    engine->send("st 1\n");
    engine->signal(SIGINT);
    engine->send("e2e4\n");
    ASSERT_TRUE(engine->waitForOutput("\nmove "));
    engine->signal(SIGINT);
    engine->send("force\n");
    engine->signal(SIGINT);
    engine->send("d2d4\nprotover 2\n");
    ASSERT_TRUE(engine->waitForOutput("feature time=1"));
    engine->send("quit\n");
    EngineRun run = engine->wait();
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    std::string games = dir.readFile("tavrik_games.pgn");
    EXPECT_EQ(games.substr(0, 9), " 1. e2e4 ") << games;
    EXPECT_TRUE(games.ends_with(" 2. d2d4 \n")) << games;
}

// Front ends send SIGTERM right after "quit": the exit steps still run exactly once.
TEST(EngineProcess, TerminationAfterQuitRunsTheExitStepsOnce) {
    EngineDir dir;
    std::unique_ptr<EngineProcess> engine = dir.start();
    ASSERT_TRUE(engine->waitForOutput(STARTED));
    engine->send("force\ne2e4\ne7e5\nquit\n");
    engine->signal(SIGTERM);
    EngineRun run = engine->wait();
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(countLearnRecords(dir.readFile("tavrik.lrn")), 0);
    EXPECT_TRUE(dir.hasFile("tavrik.lrn"));
    std::string games = dir.readFile("tavrik_games.pgn");
    EXPECT_EQ(countLines(games), 1);
}

// A blocked read returns at the signal and counts as the end of the input.
TEST(EngineProcess, TerminationWhileWaitingForInputEndsLikeQuit) {
    EngineDir dir;
    std::unique_ptr<EngineProcess> engine = dir.start();
    ASSERT_TRUE(engine->waitForOutput(STARTED));
    engine->send("force\ne2e4\nprotover\n");
    ASSERT_TRUE(engine->waitForOutput("feature time=1"));
    engine->signal(SIGTERM);
    ASSERT_TRUE(engine->waitForExit());
    EngineRun run = engine->wait();
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(dir.readFile("tavrik_games.pgn"), " 1. e2e4 \n");
    EXPECT_TRUE(dir.hasFile("tavrik.lrn"));
}

TEST(EngineProcess, TerminationAfterAnAnswerSavesTheSearchedPosition) {
    EngineDir dir;
    std::unique_ptr<EngineProcess> engine = dir.start();
    ASSERT_TRUE(engine->waitForOutput(STARTED));
    engine->send("st 1\ne2e4\n");
    ASSERT_TRUE(engine->waitForOutput("\nmove "));
    engine->send("quit\n");
    engine->signal(SIGTERM);
    EngineRun run = engine->wait();
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(countLearnRecords(dir.readFile("tavrik.lrn")), 1);
    std::string games = dir.readFile("tavrik_games.pgn");
    EXPECT_EQ(countLines(games), 1);
    EXPECT_EQ(games.substr(0, 9), " 1. e2e4 ") << games;
    EXPECT_GE(games.size(), 15u) << games;
}

// The search stops at its next clock test; the engine plays what it has, then ends as at "quit".
TEST(EngineProcess, TerminationDuringASearchEndsLikeQuit) {
    EngineDir dir;
    std::unique_ptr<EngineProcess> engine = dir.start();
    ASSERT_TRUE(engine->waitForOutput(STARTED));
    engine->send("st 600\ne2e4\n");
    ASSERT_TRUE(engine->waitForOutput("\n 2 "));  // the first thinking line: the search runs
    engine->signal(SIGTERM);
    ASSERT_TRUE(engine->waitForExit());
    EngineRun run = engine->wait();
    EXPECT_NE(run.out.find("\nmove "), std::string::npos);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(countLearnRecords(dir.readFile("tavrik.lrn")), 1);
    std::string games = dir.readFile("tavrik_games.pgn");
    EXPECT_EQ(countLines(games), 1);
    EXPECT_EQ(games.substr(0, 9), " 1. e2e4 ") << games;
    EXPECT_GE(games.size(), 15u) << games;
}

}  // namespace
