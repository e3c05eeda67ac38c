#include "search/ordering.h"

#include <gtest/gtest.h>

#include "position/position.h"
#include "position/setup.h"

namespace {

class Ordering : public ::testing::Test {
protected:
    void SetUp() override {
        clearHistoryTable();
        for (int i = 0; i < PLY_ENTRIES; ++i) killer1[i] = killer2[i] = 0;
    }
    void TearDown() override {
        clearHistoryTable();
        searchPly = 0;
    }
};

// Scores one move as the only entry of the list of ply 0.
int scoreOne(Move m, Move hashMove = 0, Move killerA = 0, Move killerB = 0, Move pvMove = 0,
             Move olderPv = 0) {
    moveList[0] = m;
    scoreMoves(hashMove, killerA, killerB, pvMove, olderPv, 0, 0);
    return moveScore[0];
}

// Squares by name for readability: row 0 is the 8th rank.
constexpr int sq(char file, int rank) { return (8 - rank) * 8 + (file - 'a'); }

const Move PAWN_TAKES_KNIGHT = encodeMove(sq('e', 4), sq('d', 5), PAWN, MOVE_CAPTURE);
const Move QUIET_KNIGHT = encodeMove(sq('g', 1), sq('f', 3), KNIGHT, 0);
const Move OTHER_QUIET = encodeMove(sq('b', 1), sq('c', 3), KNIGHT, 0);

struct ScoreCase {
    const char* name;
    const char* fen;
    Move move;
    Move hashMove, killerA, killerB, pvMove, olderPv;
    int score;
};

const ScoreCase SCORE_CASES[] = {
    {"pawn takes an undefended knight", "4k3/8/8/3n4/4P3/8/8/4K3 w - -", PAWN_TAKES_KNIGHT, 0, 0, 0, 0, 0,
     10356},
    {"queen takes a pawn that a pawn defends", "4k3/8/2p5/3p4/8/8/8/3QK3 w - -",
     encodeMove(sq('d', 1), sq('d', 5), QUEEN, MOVE_CAPTURE), 0, 0, 0, 0, 0, 8992},
    {"bishop takes a knight that a pawn defends", "4k3/8/2p5/3n4/8/5B2/8/4K3 w - -",
     encodeMove(sq('f', 3), sq('d', 5), BISHOP, MOVE_CAPTURE), 0, 0, 0, 0, 0, 9994},
    {"knight takes a bishop that a pawn defends", "4k3/8/2p5/3b4/8/4N3/8/4K3 w - -",
     encodeMove(sq('e', 3), sq('d', 5), KNIGHT, MOVE_CAPTURE), 0, 0, 0, 0, 0, 10015},
    {"rook takes a rook-defended pawn with a rook behind it", "4k3/r7/8/p7/8/8/R7/R3K3 w - -",
     encodeMove(sq('a', 2), sq('a', 5), ROOK, MOVE_CAPTURE), 0, 0, 0, 0, 0, 10103},
    {"rook takes a rook-defended pawn alone", "4k3/r7/8/p7/8/8/R7/4K3 w - -",
     encodeMove(sq('a', 2), sq('a', 5), ROOK, MOVE_CAPTURE), 0, 0, 0, 0, 0, 9563},
    {"en passant", "4k3/8/8/3pP3/8/8/8/4K3 w - d6",
     encodeMove(sq('e', 5), sq('d', 6), PAWN, MOVE_EP | MOVE_CAPTURE), 0, 0, 0, 0, 0, 10200},
    {"quiet queen promotion", "4k3/P7/8/8/8/8/8/4K3 w - -",
     encodeMove(sq('a', 7), sq('a', 8), QUEEN, MOVE_PROMOTION), 0, 0, 0, 0, 0, 11110},
    {"capture that is also the first killer", "4k3/8/8/3n4/4P3/8/8/4K3 w - -", PAWN_TAKES_KNIGHT, 0,
     PAWN_TAKES_KNIGHT, 0, 0, 0, 10456},
    {"hash move beats the first killer", START_FEN, QUIET_KNIGHT, QUIET_KNIGHT, QUIET_KNIGHT, 0, 0, 0, 22220},
    {"first killer", START_FEN, QUIET_KNIGHT, OTHER_QUIET, QUIET_KNIGHT, 0, 0, 0, 10100},
    {"second killer", START_FEN, QUIET_KNIGHT, 0, OTHER_QUIET, QUIET_KNIGHT, 0, 0, 10030},
    {"current line move", START_FEN, QUIET_KNIGHT, 0, 0, 0, QUIET_KNIGHT, 0, 10020},
    {"older line move", START_FEN, QUIET_KNIGHT, 0, 0, 0, OTHER_QUIET, QUIET_KNIGHT, 10010},
    {"quiet move without standing", START_FEN, QUIET_KNIGHT, OTHER_QUIET, OTHER_QUIET, OTHER_QUIET,
     OTHER_QUIET, OTHER_QUIET, 0},
};

TEST_F(Ordering, ScoresMovesByBand) {
    for (const ScoreCase& c : SCORE_CASES) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(setupFromFen(c.fen), 1);
        EXPECT_EQ(scoreOne(c.move, c.hashMove, c.killerA, c.killerB, c.pvMove, c.olderPv), c.score);
        EXPECT_EQ(positionIsConsistent(), 1);  // the exchange marks are all taken back
    }
}

TEST_F(Ordering, QuietMoveWithoutStandingScoresItsHistoryCounter) {
    ASSERT_EQ(setupFromFen(START_FEN), 1);
    historyTable[position.slotAt[sq('g', 1)]][sq('f', 3)] = 57;
    EXPECT_EQ(scoreOne(QUIET_KNIGHT), 57);
    EXPECT_EQ(scoreOne(OTHER_QUIET), 0);
}

TEST_F(Ordering, SelectionTakesHighestScoreFirstAndNearestAmongEquals) {
    const Move a = QUIET_KNIGHT, b = OTHER_QUIET, z = encodeMove(sq('e', 2), sq('e', 4), PAWN, 0);
    moveList[0] = a;
    moveScore[0] = 5;
    moveList[1] = b;
    moveScore[1] = 5;
    moveList[2] = z;
    moveScore[2] = 9;
    EXPECT_EQ(selectNextMove(0, 3), z);
    EXPECT_EQ(selectNextMove(1, 3), b);
    EXPECT_EQ(selectNextMove(2, 3), a);
    EXPECT_EQ(moveScore[0], 9);
    EXPECT_EQ(moveScore[2], 5);
}

TEST_F(Ordering, HistoryCounterGrowsByOneOrFiveForMatesAndStopsAt10000) {
    ASSERT_EQ(setupFromFen(START_FEN), 1);
    int32_t& counter = historyTable[position.slotAt[sq('g', 1)]][sq('f', 3)];
    updateKillersAndHistory(QUIET_KNIGHT, 0, 50);
    EXPECT_EQ(counter, 1);
    updateKillersAndHistory(QUIET_KNIGHT, 0, 999901);
    EXPECT_EQ(counter, 6);
    counter = 9999;
    updateKillersAndHistory(QUIET_KNIGHT, 0, 999950);
    EXPECT_EQ(counter, 10000);
    halveHistoryTable();
    EXPECT_EQ(counter, 5000);
}

TEST_F(Ordering, KillersShiftAndSkipMovesOntoTheSquareOfThePreviousMove) {
    ASSERT_EQ(setupFromFen(START_FEN), 1);
    searchPly = 3;
    updateKillersAndHistory(QUIET_KNIGHT, 0, 10);
    updateKillersAndHistory(OTHER_QUIET, 0, 10);
    EXPECT_EQ(killer1[3], OTHER_QUIET);
    EXPECT_EQ(killer2[3], QUIET_KNIGHT);
    updateKillersAndHistory(OTHER_QUIET, 0, 10);  // already the first killer: nothing shifts
    EXPECT_EQ(killer2[3], QUIET_KNIGHT);
    const Move replyOntoF3 = encodeMove(sq('g', 8), sq('f', 3), KNIGHT, 0);
    const Move e2e4 = encodeMove(sq('e', 2), sq('e', 4), PAWN, 0);
    updateKillersAndHistory(e2e4, replyOntoF3, 10);          // different destination: becomes a killer
    updateKillersAndHistory(QUIET_KNIGHT, replyOntoF3, 10);  // recapture square: not a killer
    EXPECT_EQ(killer1[3], e2e4);
    EXPECT_EQ(killer2[3], OTHER_QUIET);
}

}  // namespace
