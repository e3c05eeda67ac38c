/*
 * Checks the rule that watches the engine's own scores, learns from a game that goes badly and
 * announces a resignation. answer() sets the game ply, calls checkScoreTrend and returns what went
 * to standard output, while log messages go to the file named by logFileName. The trend lives in
 * the globals trendPly, trendSide, trendScore and fallCount and carries over from call to call, so
 * the order of answers matters and the fixture clears them before each test.
 */
#include "driver/resign.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "book/store.h"
#include "driver/engine.h"
#include "position/position.h"
#include "position/setup.h"

namespace {

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// One answer of the engine: the game ply after its move, its score, and what the rule prints and logs.
struct Answer {
    int gamePly;
    int score;
    // The value expected in the global after the call. answer() uses only gamePly and score, so
    // tests that do not compare this field may put any number here.
    int fallCount;
    const char* printed;
    const char* logged;
};

struct TrendCase {
    const char* name;
    int side;
    std::vector<Answer> answers;
    int learnedThisGame;
};

// The count grows when the same side's score is no higher than before and the ply is exactly two
// further on; an equal score counts as falling, as -300 twice shows. Learning comes at count 3, or
// at once for a forced mate. With a score far enough down, count 3 also prints the thinking line
// and count 4 resigns. The logged move number is half the ply rounded down, so ply 27 gives 13. In
// the undo case ply 12 comes twice, and the count returns to 0.
const TrendCase TREND_CASES[] = {
    {"slow fall learns at the third falling answer",
     WHITE,
     {{10, -40, 0, "", ""},
      {12, -60, 1, "", ""},
      {14, -80, 2, "", ""},
      {16, -100, 3, "", "score is down: score -100; moves 8; side white, try learn \n"},
      {18, -120, 4, "", ""}},
     1},
    {"fall below a queen resigns two answers after learning",
     BLACK,
     {{21, -1100, 0, "", ""},
      {23, -1200, 1, "", ""},
      {25, -1300, 2, "", ""},
      {27, -1400, 3, "tavrik thinking about resigning\n",
       "score is down: score -1400; moves 13; side black, try learn \n"},
      {29, -1500, 4, "tavrik resigns\ncomputer resigns\n", "black resigns, score -1500; cnt 14\n"},
      {31, -1600, 5, "", ""}},
     1},
    {"a rising score and a score above the limit reset the count",
     WHITE,
     {{10, -300, 0, "", ""},
      {12, -300, 1, "", ""},
      {14, -200, 0, "", ""},
      {16, -250, 1, "", ""},
      {18, -260, 2, "", ""},
      {20, -49, 0, "", ""},
      {22, -60, 1, "", ""}},
     0},
    {"mated by force learns at once and only once",
     WHITE,
     {{10, -60, 0, "", ""},
      {12, -999998, 1, "", "score is down: score -999998; moves 6; side white, try learn \n"},
      {14, -999998, 2, "", ""},
      {16, -999998, 3, "tavrik thinking about resigning\n", ""}},
     1},
    {"undo breaks the trend",
     WHITE,
     {{10, -60, 0, "", ""}, {12, -70, 1, "", ""}, {12, -80, 0, "", ""}, {14, -90, 1, "", ""}},
     0},
};

class ResignTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(setupFromFen(START_FEN), 1);
        std::memcpy(savedLogName, logFileName, sizeof savedLogName);
        // One name per process: ctest runs the tests of this suite side by side.
        logPath = ::testing::TempDir() + "tavrik_resign_test." + std::to_string(getpid()) + ".log";
        std::remove(logPath.c_str());
        std::snprintf(logFileName, sizeof logFileName, "%s", logPath.c_str());
        // These globals outlive a test, and setting up a position does not clear the trend.
        trendPly = 0;
        trendSide = 0;
        trendScore = 0;
        fallCount = 0;
    }
    void TearDown() override {
        std::memcpy(logFileName, savedLogName, sizeof savedLogName);
        std::remove(logPath.c_str());
        searchPly = 0;
        ASSERT_EQ(setupFromFen(START_FEN), 1);
    }
    // Calls the rule and returns what it printed.
    std::string answer(int side, const Answer& a) {
        // No moves are played; the ply alone tells the rule how far the game has gone.
        position.gamePly = a.gamePly;
        ::testing::internal::CaptureStdout();
        checkScoreTrend(side, a.score);
        return ::testing::internal::GetCapturedStdout();
    }
    char savedLogName[FILE_NAME_SIZE];
    std::string logPath;
};

TEST_F(ResignTest, ScoreSequences) {
    for (const TrendCase& c : TREND_CASES) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(setupFromFen(START_FEN), 1);
        std::remove(logPath.c_str());
        trendPly = 0;
        // Starting with the right side keeps the first answer from counting as a change of colour.
        trendSide = c.side;
        trendScore = 0;
        fallCount = 0;
        std::string log;
        for (const Answer& a : c.answers) {
            SCOPED_TRACE(a.score);
            EXPECT_EQ(answer(c.side, a), a.printed);
            // The file grows over the whole sequence, so comparing it in full after each answer
            // also proves that a silent answer logged nothing.
            log += a.logged;
            EXPECT_EQ(readText(logPath), log);
            EXPECT_EQ(fallCount, a.fallCount);
            // Ply and score are taken over from every answer, even one that resets the count, so
            // that the next answer is compared with it.
            EXPECT_EQ(trendPly, a.gamePly);
            EXPECT_EQ(trendScore, a.score);
        }
        EXPECT_EQ(position.learnedThisGame, c.learnedThisGame);
    }
}

// Every stored position of the game moves by one towards the side that did well, once per visit.
TEST_F(ResignTest, LearningMarksTheStoredPositionsOfTheGame) {
    StoredPosition whiteToMove{};
    whiteToMove.sideToMove = WHITE;
    whiteToMove.learned = 5;
    StoredPosition blackToMove{};
    blackToMove.sideToMove = BLACK;
    // White is the side doing badly. Its position is visited at plies 0, 2 and 4 and goes from 5
    // down to 2, while Black's is visited at plies 1 and 5 and rises from 0 to 2. The null entry
    // at ply 3 is skipped.
    position.gameStoreRef[0] = &whiteToMove;
    position.gameStoreRef[1] = &blackToMove;
    position.gameStoreRef[2] = &whiteToMove;
    position.gameStoreRef[3] = nullptr;
    position.gameStoreRef[4] = &whiteToMove;
    position.gameStoreRef[5] = &blackToMove;
    position.gameStoreRef[6] = &whiteToMove;  // beyond the game's end: not reached
    trendSide = WHITE;
    // The first three answers bring the count to 2, which is not yet enough to change a learned
    // value.
    answer(WHITE, {0, -100, 0, "", ""});
    answer(WHITE, {2, -100, 1, "", ""});
    answer(WHITE, {4, -100, 2, "", ""});
    EXPECT_EQ(whiteToMove.learned, 5);
    EXPECT_EQ(answer(WHITE, {6, -1200, 3, "", ""}), "tavrik thinking about resigning\n");
    EXPECT_EQ(whiteToMove.learned, 2);
    EXPECT_EQ(blackToMove.learned, 2);
    EXPECT_EQ(position.learnedThisGame, 1);
    // The score falls again, but learnedThisGame is already set, so the values must not move a
    // second time.
    answer(WHITE, {8, -1300, 4, "", ""});
    EXPECT_EQ(whiteToMove.learned, 2);
    // The entries point at local variables. They have to be cleared before the test returns,
    // because TearDown and later tests still use the global position.
    for (int i = 0; i < 7; i++) position.gameStoreRef[i] = nullptr;
}

// A forged learn file may hold the extremes of the type: the counts stop there instead of wrapping.
TEST_F(ResignTest, LearnedValuesStopAtTheLimitsOfTheirType) {
    StoredPosition lowest{};
    lowest.sideToMove = BLACK;
    lowest.learned = INT32_MIN;
    StoredPosition highest{};
    highest.sideToMove = WHITE;
    highest.learned = INT32_MAX;
    StoredPosition nearLowest{};
    nearLowest.sideToMove = BLACK;
    nearLowest.learned = INT32_MIN + 1;
    position.gameStoreRef[0] = &lowest;
    position.gameStoreRef[1] = &highest;
    // With Black doing badly, Black's entries go down and White's go up. nearLowest is visited
    // twice: the first step reaches INT32_MIN and the second must leave it there.
    position.gameStoreRef[2] = &nearLowest;
    position.gameStoreRef[3] = &nearLowest;
    trendSide = BLACK;
    answer(BLACK, {4, -60, 0, "", ""});
    answer(BLACK, {6, -999998, 1, "", ""});  // mated by force: learns at once
    ASSERT_EQ(position.learnedThisGame, 1);
    EXPECT_EQ(lowest.learned, INT32_MIN);
    EXPECT_EQ(highest.learned, INT32_MAX);
    EXPECT_EQ(nearLowest.learned, INT32_MIN);
    for (int i = 0; i < 4; i++) position.gameStoreRef[i] = nullptr;
}

// A new game starts its own learning, while the old trend may go on falling.
TEST_F(ResignTest, NewGameClearsTheLearnedFlagButNotTheTrend) {
    trendSide = BLACK;
    answer(BLACK, {9, -60, 0, "", ""});
    answer(BLACK, {11, -70, 1, "", ""});
    answer(BLACK, {13, -80, 2, "", ""});
    answer(BLACK, {15, -90, 3, "", ""});
    ASSERT_EQ(position.learnedThisGame, 1);
    // Clears the flag but leaves fallCount at 3. The next answer comes two plies after the last
    // one, so it raises the count to 4 and learns again for the new game.
    setupStartPosition();
    EXPECT_EQ(position.learnedThisGame, 0);
    // Removes the message of the first game, so the final check sees only what the new game
    // logged.
    std::remove(logPath.c_str());
    answer(BLACK, {17, -95, 4, "", ""});
    EXPECT_EQ(fallCount, 4);
    EXPECT_EQ(readText(logPath), "score is down: score -95; moves 8; side black, try learn \n");
}

TEST_F(ResignTest, ChangeOfColourBreaksTheTrend) {
    trendSide = WHITE;
    answer(WHITE, {10, -60, 0, "", ""});
    answer(WHITE, {12, -70, 0, "", ""});
    ASSERT_EQ(fallCount, 1);
    // The score is lower and the ply is two further on, so the change of side is the only thing
    // that can break the trend here.
    answer(BLACK, {14, -80, 0, "", ""});
    EXPECT_EQ(fallCount, 0);
    EXPECT_EQ(trendSide, BLACK);
}

TEST_F(ResignTest, MessagesAppearWithoutALogFile) {
    // An empty name means no log. The printed lines and the learning must not depend on it, and
    // TearDown puts the name back.
    logFileName[0] = '\0';
    trendSide = WHITE;
    // The score stays at -1200 throughout, which still counts as falling each time: thinking at
    // count 3, resigning at count 4.
    const Answer answers[] = {{0, -1200, 0, "", ""},
                              {2, -1200, 1, "", ""},
                              {4, -1200, 2, "", ""},
                              {6, -1200, 3, "tavrik thinking about resigning\n", ""},
                              {8, -1200, 4, "tavrik resigns\ncomputer resigns\n", ""}};
    for (const Answer& a : answers) EXPECT_EQ(answer(WHITE, a), a.printed);
    EXPECT_EQ(position.learnedThisGame, 1);
}

}  // namespace
