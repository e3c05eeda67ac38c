// The engine answering moves through the real binary.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <ctime>
#include <regex>
#include <string>
#include <thread>

#include "book/game_record.h"
#include "book/store.h"
#include "movegen/legal.h"
#include "position/move_text.h"
#include "position/position.h"
#include "position/setup.h"
#include "tests/driver/exit_files.h"
#include "tests/support/engine_run.h"

namespace {

const std::string FEATURES = "feature setboard=1\nfeature done=1\n";
const char* const STARTED = "feature done=1\n";

std::string afterStartUp(const std::string& out) {
    size_t at = out.find(FEATURES);
    return at == std::string::npos ? "(no feature lines)" : out.substr(at + FEATURES.size());
}

int countOf(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        count++;
    return count;
}

TEST(EnginePlay, MateInOneIsAnnounced) {
    EngineDir dir;
    EngineRun run = dir.run("setboard 6k1/p4ppp/8/8/8/8/5PPP/4R1K1 b - - 0 1\nst 1\na7a6\nquit\n");
    EXPECT_TRUE(run.out.ends_with("\nmove e1e8\n1-0 {White mates}\n")) << run.out;
    EXPECT_EQ(run.err, "");
}

TEST(EnginePlay, SingleLegalMoveIsPlayedWithoutSearch) {
    EngineDir dir;
    EngineRun run = dir.run("setboard 8/7p/8/8/8/8/2k5/K7 b - - 0 1\nh7h6\nquit\n");
    EXPECT_EQ(afterStartUp(run.out), "move a1a2\n");
    EXPECT_EQ(run.err, "");
}

TEST(EnginePlay, NoAnswerWithoutALegalMove) {
    EngineDir dir;
    EngineRun run = dir.run("setboard 7k/8/6K1/8/8/8/8/R7 w - - 0 1\na1a8\nquit\n");
    EXPECT_EQ(afterStartUp(run.out), "");
    EXPECT_EQ(run.err, "");
}

TEST(EnginePlay, GoWithoutALegalMoveIsAnError) {
    EngineDir dir;
    EngineRun run = dir.run("setboard 7k/8/6K1/8/8/8/8/R7 w - - 0 1\nforce\na1a8\ngo\nquit\n");
    EXPECT_EQ(afterStartUp(run.out), "");
    EXPECT_EQ(run.err, "#error: go\n");
}

// "go" plays for the side to move and leaves force mode: the next move is answered.
TEST(EnginePlay, GoPlaysAndEndsForceMode) {
    EngineDir dir;
    EngineRun run = dir.run("force\ne2e4\nst 1\ngo\nd2d4\nquit\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(countOf(run.out, "\nmove "), 2) << run.out;
    std::string games = dir.readFile("tavrik_games.pgn");
    EXPECT_EQ(games.substr(0, 9), " 1. e2e4 ") << games;
    EXPECT_NE(games.find(" 2. d2d4"), std::string::npos) << games;
}

// A record that can take no more moves must not silence the engine: a front end would call its flag.
TEST(EnginePlay, GoOnAFullGameRecordStillAnswers) {
    std::string input = "force\n";
    const char* cycle[] = {"g1f3\n", "g8f6\n", "f3g1\n", "f6g8\n"};
    for (int i = 0; i < GAME_PLY_LIMIT; i++) input += cycle[i % 4];
    input += "st 1\ngo\nquit\n";
    EngineDir dir;
    EngineRun run = dir.run(input);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(countOf(run.out, "\nmove "), 1);
}

TEST(EnginePlay, ScorePrintsTheStaticEvaluation) {
    EngineDir dir;
    EngineRun run = dir.run("score\nforce\ne2e4\nscore\nquit\n");
    EXPECT_TRUE(std::regex_match(afterStartUp(run.out), std::regex("# -?[0-9]+\n# -?[0-9]+\n"))) << run.out;
    EXPECT_EQ(run.err, "");
}

// Returns once the engine's calendar clock has just begun a new second: a search started now has a whole
// second before that clock moves on, which is when the whole-second budget alone would stop it.
void waitForNextSecond() {
    std::time_t now = std::time(nullptr);
    while (std::time(nullptr) == now) std::this_thread::sleep_for(std::chrono::microseconds(200));
}

// Seconds from now until the engine's output holds its first move line; a large value if none comes.
double secondsUntilMove(EngineProcess& engine) {
    auto start = std::chrono::steady_clock::now();
    auto limit = start + std::chrono::seconds(60);
    while (engine.output().find("\nmove ") == std::string::npos && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// With a clock of one or three seconds the budget rules ask for more than the whole-second clock can
// measure (no time at all, or the whole clock at the last move of a cycle); the move still comes in time.
TEST(EnginePlay, ShortClockMovesBeforeTheFlagFalls) {
#if !defined(NDEBUG) || defined(__SANITIZE_ADDRESS__)
    // A checking build tests every make and unmake, so thousands of nodes between two clock readings take
    // longer than the reserve: the bound is one of the optimised engine.
    GTEST_SKIP() << "timing bounds hold for the optimised build";
#endif
    const struct {
        const char* clock;
        int plies;  // played in force mode first; 78 make the next move the last of a 40-move cycle
        double seconds;
    } cases[] = {
        {"time 100\n", 0, 0.95},
        {"time 300\n", 78, 3.0},
    };
    const char* shuffle[] = {"f3g5\n", "f6g4\n", "g5f3\n", "g4f6\n"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clock);
        EngineDir dir;
        std::unique_ptr<EngineProcess> engine = dir.start();
        ASSERT_TRUE(engine->waitForOutput(STARTED));
        std::string input =
            "setboard r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ - 0 8\nforce\n";
        for (int i = 0; i < c.plies; i++) input += shuffle[i % 4];
        engine->send(input + c.clock + "protover 1\n");
        ASSERT_TRUE(engine->waitForOutput("feature time=1"));  // every line before it has been handled
        waitForNextSecond();
        engine->send("go\n");
        EXPECT_LT(secondsUntilMove(*engine), c.seconds) << engine->output();
        engine->send("quit\n");
        EngineRun run = engine->wait();
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(countOf(run.out, "\nmove "), 1) << run.out;
    }
}

// The text of the n-th move line (from 1) of an engine's output, without the mate mark.
std::string moveOfLine(const std::string& out, int n) {
    size_t at = std::string::npos;
    for (int i = 0; i < n; i++) at = out.find("\nmove ", at == std::string::npos ? 0 : at + 1);
    if (at == std::string::npos) return "";
    size_t start = at + 6;
    size_t end = out.find_first_of("#\n", start);
    return out.substr(start, end - start);
}

// Moves of a games line without their score items.
std::string movesOfGamesLine(const std::string& line) {
    return std::regex_replace(line, std::regex("\\{-?[0-9]+\\}"), "");
}

// xboard sends SIGINT before each of its moves.
TEST(EngineSignals, InterruptSignalChangesNothing) {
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
    engine->send("d2d4\nprotover 1\n");
    ASSERT_TRUE(engine->waitForOutput("feature time=1"));
    engine->send("quit\n");
    EngineRun run = engine->wait();
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    std::string games = dir.readFile("tavrik_games.pgn");
    EXPECT_EQ(games.substr(0, 9), " 1. e2e4 ") << games;
    EXPECT_TRUE(games.ends_with(" 2. d2d4 \n")) << games;
}

TEST(EngineSignals, TerminationAfterAnAnswerSavesTheSearchedPosition) {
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
TEST(EngineSignals, TerminationDuringASearchEndsLikeQuit) {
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

// Both sides played by the engine through "go" in force mode; the test follows on its own board.
TEST(EnginePlaySlow, SelfPlayGivesOnlyLegalMoves) {
    constexpr int PLY_LIMIT = 120;
    EngineDir dir;
    std::unique_ptr<EngineProcess> engine = dir.start();
    ASSERT_TRUE(engine->waitForOutput(FEATURES));
    engine->send("force\n");
    ASSERT_EQ(setupFromFen(START_FEN), 1);
    storeClear();
    std::string expectedLine;
    int ply = 0;
    for (; ply < PLY_LIMIT; ply++) {
        generateLegalMoves();
        if (moveStart[1] == moveStart[0]) break;  // mate or stalemate: the game is over
        engine->send("time 100\ngo\n");
        ASSERT_TRUE(engine->waitForOutput("\nmove ", ply + 1)) << engine->output();
        std::string text = moveOfLine(engine->output(), ply + 1);
        SCOPED_TRACE(text);
        Move m = 0;
        ASSERT_EQ(parseMove(text.c_str(), &m), 1) << "illegal move at ply " << ply;
        ASSERT_EQ(pushGameMove(m), 1);
        if (ply % 2 == 0) {
            expectedLine += ' ';
            expectedLine += std::to_string(ply / 2 + 1);
            expectedLine += ". ";
        }
        expectedLine += text;
        expectedLine += ' ';
    }
    engine->send("quit\n");
    EngineRun run = engine->wait();
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(countOf(run.out, "\nmove "), ply);
    EXPECT_EQ(movesOfGamesLine(dir.readFile("tavrik_games.pgn")), expectedLine + "\n");
    storeClear();
    ASSERT_EQ(setupFromFen(START_FEN), 1);
    searchPly = 0;
}

}  // namespace
