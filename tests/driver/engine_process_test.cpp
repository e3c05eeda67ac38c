// The engine as a process: the instance test, signals and the exit steps.

#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "tests/driver/exit_files.h"
#include "tests/support/engine_run.h"

namespace {

const char* const STARTED = "feature done=1\n";
const char* const SECOND_INSTANCE_LOG = "error write learn---> 2 prog. run \n";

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

}  // namespace
