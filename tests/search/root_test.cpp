/*
 * Runs think on small positions and checks the result it fills in, the depth it reached and what
 * it left in the store. The store, clock source, output switch and time budget are globals, so the
 * fixture clears or resets several of them around each test. Most tests lift the time limit
 * through setUp; the last one instead drives the clock by hand to provoke an early finish.
 */
#include "search/root.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "book/store.h"
#include "position/make_move.h"
#include "position/position.h"
#include "position/setup.h"
#include "search/alphabeta.h"
#include "search/clock.h"

namespace {

// Row 0 is the 8th rank: sq('h', 5) is 3 * 8 + 7 = 31.
constexpr int sq(char file, int rank) { return (8 - rank) * 8 + (file - 'a'); }

class Think : public ::testing::Test {
protected:
    void SetUp() override {
        storeClear();
        thinkingOutput = 0;
    }
    void TearDown() override {
        storeClear();
        thinkingOutput = 1;
        clockSource = systemClockSeconds;
        searchPly = 0;
    }
    // Sets up fen with a clock that never stops the search.
    static void setUp(const char* fen) {
        ASSERT_EQ(setupFromFen(fen), 1);
        timeBudget = INT32_MAX;
        budgetExtension = 0;
    }
};

const char* const SCHOLARS_MATE = "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq -";
const Move QUEEN_TAKES_F7 = encodeMove(sq('h', 5), sq('f', 7), QUEEN, MOVE_CAPTURE);

// The mated side stands at ply 1 and scores 1 - 999999, which is 999998 for the mover. The line
// ends with a zero move right after the mate.
TEST_F(Think, MateInOneScores999998) {
    setUp(SCHOLARS_MATE);
    SearchResult result;
    ASSERT_EQ(think(&result, 4), 1);
    EXPECT_EQ(result.move, QUEEN_TAKES_F7);
    EXPECT_EQ(result.score, MATE_AT_ONCE);
    EXPECT_EQ(result.depth, 4);
    EXPECT_EQ(result.pv[0], QUEEN_TAKES_F7);
    EXPECT_EQ(result.pv[1], 0u);
    EXPECT_EQ(searchPly, 0);
    EXPECT_EQ(positionIsConsistent(), 1);
}

TEST_F(Think, MateEndsTheIterationsFromDepthSevenOn) {
    setUp(SCHOLARS_MATE);
    SearchResult result;
    ASSERT_EQ(think(&result, 12), 1);
    // The limit was 12, so stopping at 7 shows that the mate ended the iterations.
    EXPECT_EQ(rootDepth, 7);
    EXPECT_EQ(result.depth, 7);
    EXPECT_EQ(result.score, MATE_AT_ONCE);
}

TEST_F(Think, SearchResultIsRecordedInTheStore) {
    setUp(SCHOLARS_MATE);
    SearchResult result;
    ASSERT_EQ(think(&result, 3), 1);
    // The lookup takes no position and uses the current one, so it relies on think having restored
    // the root.
    const StoredPosition* stored = storeLookup();
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->score, MATE_AT_ONCE);
    EXPECT_EQ(stored->depth, 3);
    EXPECT_EQ(stored->fromBook, 0);
}

// The rook covers g2 and h2, leaving only g1. No node is searched and nothing is stored, so score,
// depth and line stay zero.
TEST_F(Think, SingleLegalMoveIsPlayedAtOnce) {
    setUp("k7/8/8/8/8/8/1r6/7K w - -");
    SearchResult result;
    ASSERT_EQ(think(&result), 1);
    EXPECT_EQ(result.move, encodeMove(sq('h', 1), sq('g', 1), KING, 0));
    EXPECT_EQ(result.score, 0);
    EXPECT_EQ(result.depth, 0);
    EXPECT_EQ(result.elapsed, 0);
    EXPECT_EQ(result.pv[0], 0u);
    EXPECT_EQ(nodeCount, 0u);
    EXPECT_EQ(storeLookup(), nullptr);
}

TEST_F(Think, NoLegalMoveLeavesTheResultAlone) {
    const char* const positions[] = {
        "k7/8/8/8/8/8/5q2/7K w - -",    // stalemate
        "k7/8/8/8/8/5b2/6q1/7K w - -",  // checkmate
    };
    for (const char* fen : positions) {
        SCOPED_TRACE(fen);
        setUp(fen);
        SearchResult result;
        // Arbitrary markers that would be overwritten if think touched the result before returning
        // 0.
        result.move = 77;
        result.score = 55;
        EXPECT_EQ(think(&result), 0);
        EXPECT_EQ(result.move, 77u);
        EXPECT_EQ(result.score, 55);
    }
}

TEST_F(Think, ResultLineHoldsAtMostSevenMoves) {
    Move line[12];
    for (int i = 0; i < 11; ++i) line[i] = static_cast<Move>(0x1000 + i);
    line[11] = 0;
    SearchResult result;
    // Eleven moves go in; seven are kept and the eighth entry holds the terminating zero.
    setSearchResult(&result, 12, 8, 340, line[0], line);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(result.pv[i], line[i]);
    EXPECT_EQ(result.pv[7], 0u);
    EXPECT_EQ(result.score, 12);
    EXPECT_EQ(result.depth, 8);
    EXPECT_EQ(result.elapsed, 340);
    EXPECT_EQ(result.move, line[0]);
}

// Counts clock readings, despite its name: the first reading returns 1000 and later ones 1004.
int64_t frozenSeconds;
int64_t fourSecondsAfterStart() { return frozenSeconds++ == 0 ? 1000 : 1004; }

TEST_F(Think, SteadyScorePastHalfTheBudgetEndsTheSearchAfterDepthSeven) {
    // Bypasses setUp, whose INT32_MAX budget could not be half spent after 400 centiseconds.
    ASSERT_EQ(setupFromFen("8/5pk1/6p1/8/8/6P1/5PK1/8 w - -"), 1);
    // Must be zero before think reads the clock; with a leftover count the start would also read
    // 1004 and the elapsed time would be 0.
    frozenSeconds = 0;
    clockSource = fourSecondsAfterStart;  // every reading after the start is 400 centiseconds later
    SearchResult result;
    ASSERT_EQ(think(&result, 20), 1);
    EXPECT_EQ(rootDepth, 7);
    EXPECT_EQ(result.elapsed, 400);
    EXPECT_EQ(scoreIsSteady(), 1);
}

}  // namespace
