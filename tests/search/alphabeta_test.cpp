/*
 * Calls the search functions directly at nodes reached by playing moves on the search path, and
 * checks their draw scores, pruning, stopping and best lines. A test sets up a position, adds game
 * moves if it needs them, calls prepareSearch and only then plays search moves. Position, ply,
 * flags and clock are globals shared by all tests, so the played moves are recorded and taken back
 * and the flags reset.
 */
#include "search/alphabeta.h"

#include <gtest/gtest.h>

#include "book/game_record.h"
#include "book/store.h"
#include "position/make_move.h"
#include "position/position.h"
#include "position/setup.h"
#include "search/clock.h"
#include "search/root.h"
#include "search/tt.h"

namespace {

// Same numbering as the board: a8 is 0, h1 is 63.
constexpr int sq(char file, int rank) { return (8 - rank) * 8 + (file - 'a'); }
constexpr int WINDOW = 1000000;

class AlphaBeta : public ::testing::Test {
protected:
    void SetUp() override {
        storeClear();
        thinkingOutput = 0;
    }
    // Moves come back last first, since each one can only be undone in the position it led to.
    void TearDown() override {
        while (made > 0) unmakeMove(moves[--made]);
        stopSearch = 0;
        thinkingOutput = 1;
        storeClear();
        searchPly = 0;
    }
    // The huge budget keeps the clock from cutting a search short, so results do not depend on the
    // machine's speed.
    void setUp(const char* fen) {
        ASSERT_EQ(setupFromFen(fen), 1);
        timeBudget = INT32_MAX;
        prepareSearch();
    }
    // The move is recorded before it is made so that it can be unmade later. The array holds
    // eight; the tests here have at most five outstanding.
    void play(int from, int to, int type) {
        moves[made] = encodeMove(from, to, type, 0);
        makeMove(moves[made++]);
    }
    Move moves[8] = {};
    int made = 0;
};

// White is a queen up; the knights shuffle so that the position after the first move comes back.
const char* const QUEEN_UP = "4k1n1/8/8/8/8/8/8/1N1QK3 w - -";

// The fourth ply restores the starting position and the fifth repeats the one after the first.
// That single earlier occurrence on the path is enough for a score of exactly 0, with the full
// window and with the scout window alike.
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
    // The line is indexed by ply, so after five moves the best move of this node stands at index
    // 5.
    EXPECT_NE(line[5], 0u);
}

// The knight shuffle of QUEEN_UP as game moves or search moves, from White's first move on.
struct Shuffle {
    int from, to;
};
const Shuffle SHUFFLE[] = {
    {sq('b', 1), sq('c', 3)}, {sq('g', 8), sq('f', 6)}, {sq('c', 3), sq('b', 1)}, {sq('f', 6), sq('g', 8)}};

// Each case ends after White's b1c3 with Black to move. After 5 plies the position has stood once
// before, at ply 1, in the game, which is no draw. After 9 plies it has stood at plies 1 and 5,
// the latter being the root itself in the last case.
TEST_F(AlphaBeta, RepetitionCountsGameOccurrencesTwiceAndSearchOccurrencesOnce) {
    struct Case {
        const char* name;
        int gameMoves, searchMoves;
        int draw;
    };
    const Case cases[] = {
        {"once before in the game", 4, 1, 0},
        {"twice before in the game", 8, 1, 1},
        {"the root position again", 5, 4, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(setupFromFen(QUEEN_UP), 1);
        for (int i = 0; i < c.gameMoves; ++i) {
            const Shuffle& s = SHUFFLE[i % 4];
            ASSERT_EQ(pushGameMove(encodeMove(s.from, s.to, KNIGHT, 0)), 1);
        }
        timeBudget = INT32_MAX;
        prepareSearch();
        // The index runs on from the game moves, so the shuffle continues without a break.
        for (int i = c.gameMoves; i < c.gameMoves + c.searchMoves; ++i)
            play(SHUFFLE[i % 4].from, SHUFFLE[i % 4].to, KNIGHT);
        Move line[LINE_SIZE] = {};
        int score = searchPv(-WINDOW, WINDOW, 2, 0, line, nullptr);
        if (c.draw)
            EXPECT_EQ(score, 0);
        else
            EXPECT_LT(score, -500);  // Black is a queen down
        while (made > 0) unmakeMove(moves[--made]);
    }
}

// The limit is crossed at 101: 100 + 1 and 99 + 2 draw, 99 + 1 = 100 does not. At most three plies
// of the four-ply shuffle are played, so no position repeats and a 0 can come only from the
// counter.
TEST_F(AlphaBeta, MoreThan100ReversiblePliesAreADraw) {
    struct Case {
        int before, searchMoves;
        int draw;
    };
    const Case cases[] = {{100, 1, 1}, {99, 1, 0}, {99, 2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        ASSERT_EQ(setupFromFen(QUEEN_UP), 1);
        ASSERT_EQ(pushGameMove(encodeMove(SHUFFLE[0].from, SHUFFLE[0].to, KNIGHT, 0)), 1);
        timeBudget = INT32_MAX;
        prepareSearch();
        ASSERT_EQ(reversiblePlies, 1);
        // Has to follow prepareSearch, which sets the counter from the game.
        reversiblePlies = c.before;  // as if the game had begun with that many reversible plies
        for (int i = 1; i <= c.searchMoves; ++i) play(SHUFFLE[i].from, SHUFFLE[i].to, KNIGHT);
        Move line[LINE_SIZE] = {};
        // Depth 1: the children are quiescence nodes, which never look for draws.
        int score = searchPv(-WINDOW, WINDOW, 1, 0, line, nullptr);
        if (c.draw)
            EXPECT_EQ(score, 0);
        else
            EXPECT_NE(score, 0);
        while (made > 0) unmakeMove(moves[--made]);
    }
}

// The knight move before e7e5 no longer counts; the two after it do.
TEST_F(AlphaBeta, ReversiblePliesAreCountedBackToTheLastPawnMove) {
    ASSERT_EQ(setupFromFen(START_FEN), 1);
    ASSERT_EQ(pushGameMove(encodeMove(sq('g', 1), sq('f', 3), KNIGHT, 0)), 1);
    ASSERT_EQ(pushGameMove(encodeMove(sq('e', 7), sq('e', 5), PAWN, 0)), 1);
    ASSERT_EQ(pushGameMove(encodeMove(sq('b', 1), sq('c', 3), KNIGHT, 0)), 1);
    ASSERT_EQ(pushGameMove(encodeMove(sq('g', 8), sq('f', 6), KNIGHT, 0)), 1);
    prepareSearch();
    EXPECT_EQ(reversiblePlies, 2);
}

// Pruning needs a reduced move above, an open gate and a node that does not itself answer a null
// move. Lying deeper inside a null-move subtree does not prevent it.
TEST_F(AlphaBeta, ShallowNullMovePruningReturnsBetaWithoutSearching) {
    struct Case {
        const char* name;
        int reduced, afterNull, gate, insideNull;
        int pruned;
    };
    const Case cases[] = {
        {"below a reduced move", 1, 0, 1, 0, 1},       {"not below a reduced move", 0, 0, 1, 0, 0},
        {"reply to a null move", 1, 1, 1, 0, 0},       {"gate closed", 1, 0, 0, 0, 0},
        {"inside a null-move subtree", 1, 0, 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setUp(START_FEN);
        play(sq('b', 1), sq('c', 3), KNIGHT);
        play(sq('g', 8), sq('f', 6), KNIGHT);
        play(sq('g', 1), sq('f', 3), KNIGHT);
        reducedSearch = c.reduced;
        nullMoveGate = c.gate;
        inNullMove = c.insideNull;
        // Sets nodeCount back to 0, so the counts below belong to this case alone.
        startSearchClock();
        Move line[LINE_SIZE] = {};
        int score = searchScout(-301, -300, 2, 0, line, c.afterNull);  // Black stands far above -300
        reducedSearch = 0;
        inNullMove = 0;
        EXPECT_GE(score, -300);
        if (c.pruned) {
            EXPECT_EQ(score, -300);
            // One node is this node itself: no child was visited.
            EXPECT_EQ(nodeCount, 1u);
        } else {
            EXPECT_GT(nodeCount, 1u);
        }
        while (made > 0) unmakeMove(moves[--made]);
    }
}

// The 0 of a stopped search is no evaluation, so it must not reach the table, where a later search
// would take it for a result. The slot is chosen by side to move and the low bits of the key.
TEST_F(AlphaBeta, StoppedSearchReturnsZeroAndStoresNothing) {
    setUp(QUEEN_UP);
    play(sq('b', 1), sq('c', 3), KNIGHT);
    stopSearch = 1;
    Move line[LINE_SIZE] = {};
    EXPECT_EQ(searchPv(-WINDOW, WINDOW, 4, 0, line, nullptr), 0);
    EXPECT_EQ(storedDepth(transpositionTable[position.side][position.key & (TT_SIZE - 1)]), 0);
}

TEST_F(AlphaBeta, CopyPvPutsTheMoveBeforeTheChildLine) {
    ASSERT_EQ(setupFromFen(QUEEN_UP), 1);
    Move child[LINE_SIZE] = {};
    Move line[LINE_SIZE];
    // The filler shows which entries copyPv writes: at ply 2 the move goes to index 2, the child's
    // moves 7 and 8 follow from index 3, and a closing 0 lands on 5. Index 1 keeps its 99.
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
