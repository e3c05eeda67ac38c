#include "search/alphabeta.h"

#include <gtest/gtest.h>

#include "book/store.h"
#include "position/make_move.h"
#include "position/position.h"
#include "position/setup.h"
#include "search/clock.h"
#include "search/root.h"
#include "search/tt.h"

namespace {

constexpr int sq(char file, int rank) { return (8 - rank) * 8 + (file - 'a'); }
constexpr int WINDOW = 1000000;

class AlphaBeta : public ::testing::Test {
protected:
    void SetUp() override {
        storeClear();
        thinkingOutput = 0;
    }
    void TearDown() override {
        while (made > 0) unmakeMove(moves[--made]);
        stopSearch = 0;
        thinkingOutput = 1;
        storeClear();
        searchPly = 0;
    }
    void setUp(const char* fen) {
        ASSERT_EQ(setupFromFen(fen), 1);
        timeBudget = INT32_MAX;
        prepareSearch();
    }
    void play(int from, int to, int type) {
        moves[made] = encodeMove(from, to, type, 0);
        makeMove(moves[made++]);
    }
    Move moves[8] = {};
    int made = 0;
};

// White is a queen up; the knights shuffle so that the position after the first move comes back.
const char* const QUEEN_UP = "4k1n1/8/8/8/8/8/8/1N1QK3 w - -";

TEST_F(AlphaBeta, PositionRepeatedOnTheSearchPathIsADraw) {
    setUp(QUEEN_UP);
    play(sq('b', 1), sq('c', 3), KNIGHT);
    play(sq('g', 8), sq('f', 6), KNIGHT);
    play(sq('c', 3), sq('b', 1), KNIGHT);
    play(sq('f', 6), sq('g', 8), KNIGHT);
    play(sq('b', 1), sq('c', 3), KNIGHT);
    Move line[LINE_SIZE] = {};
    EXPECT_EQ(searchPv(-WINDOW, WINDOW, 3, 0, line, nullptr), 0);
    EXPECT_EQ(searchScout(-1, 0, 3, 0, line, 0), 0);
}

TEST_F(AlphaBeta, NewPositionOnTheSearchPathIsSearched) {
    setUp(QUEEN_UP);
    play(sq('b', 1), sq('c', 3), KNIGHT);
    play(sq('g', 8), sq('f', 6), KNIGHT);
    play(sq('c', 3), sq('b', 1), KNIGHT);
    play(sq('f', 6), sq('g', 8), KNIGHT);
    play(sq('b', 1), sq('a', 3), KNIGHT);
    Move line[LINE_SIZE] = {};
    EXPECT_LT(searchPv(-WINDOW, WINDOW, 3, 0, line, nullptr), -500);  // Black is a queen down
    EXPECT_NE(line[5], 0u);
}

TEST_F(AlphaBeta, StoppedSearchReturnsZeroAndStoresNothing) {
    setUp(QUEEN_UP);
    play(sq('b', 1), sq('c', 3), KNIGHT);
    stopSearch = 1;
    Move line[LINE_SIZE] = {};
    EXPECT_EQ(searchPv(-WINDOW, WINDOW, 4, 0, line, nullptr), 0);
    EXPECT_EQ(transpositionTable[position.side][position.key & (TT_SIZE - 1)].depth, 0);
}

TEST_F(AlphaBeta, CopyPvPutsTheMoveBeforeTheChildLine) {
    ASSERT_EQ(setupFromFen(QUEEN_UP), 1);
    Move child[LINE_SIZE] = {};
    Move line[LINE_SIZE];
    for (Move& m : line) m = 99;
    child[3] = 7;
    child[4] = 8;
    searchPly = 2;
    copyPv(line, child, 5);
    EXPECT_EQ(line[2], 5u);
    EXPECT_EQ(line[3], 7u);
    EXPECT_EQ(line[4], 8u);
    EXPECT_EQ(line[5], 0u);
    EXPECT_EQ(line[1], 99u);
}

}  // namespace
