#include "search/strength.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "book/store.h"
#include "movegen/legal.h"
#include "position/position.h"
#include "position/setup.h"
#include "search/clock.h"
#include "search/root.h"

namespace {

class Strength : public ::testing::Test {
protected:
    void SetUp() override {
        storeClear();
        thinkingOutput = 0;
    }
    void TearDown() override {
        setStrengthLimited(0);
        setStrengthElo(STRENGTH_ELO_MAX);
        storeClear();
        thinkingOutput = 1;
        searchPly = 0;
    }
    // Sets up fen with a clock that never stops the search.
    static void setUp(const char* fen) {
        ASSERT_EQ(setupFromFen(fen), 1);
        timeBudget = INT32_MAX;
        budgetExtension = 0;
    }
    static int isLegal(Move m) {
        generateLegalMoves();
        for (int i = moveStart[0]; i < moveStart[1]; ++i)
            if (moveList[i] == m) return 1;
        return 0;
    }
};

// Middle games and endings with several playable moves, none of them in the book.
const char* const POSITIONS[] = {
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq -",
    "r2q1rk1/pp2bppp/2n1pn2/3p4/3P1B2/2PB1N2/PP1N1PPP/R2QK2R w KQ -",
    "r1bq1rk1/pp3ppp/2nbpn2/3p4/2PP4/2N1PN2/PP3PPP/R1BQKB1R w KQ -",
    "2r2rk1/pp1bqppp/2n1pn2/3p4/3P4/P1NBPN2/1PQ2PPP/R4RK1 b - -",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - -",
    "8/5pk1/6p1/3R4/5P2/6P1/r4PK1/8 w - -",
    "6k1/5ppp/8/3N4/8/1P6/P4PPP/6K1 b - -",
    "r3k2r/ppp2ppp/2n1bn2/2bpp3/4P3/2PP1N2/PP1NBPPP/R1BQK2R w KQkq -",
};

TEST_F(Strength, FullStrengthUnlessLimitedBelowTheTop) {
    struct Case {
        int limited;
        int elo;
        int isLimited;
    };
    const Case cases[] = {{0, STRENGTH_ELO_MIN, 0},
                          {0, STRENGTH_ELO_MAX, 0},
                          {1, STRENGTH_ELO_MAX, 0},
                          {1, STRENGTH_ELO_MAX - 1, 1},
                          {1, STRENGTH_ELO_MIN, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.elo);
        setStrengthLimited(c.limited);
        setStrengthElo(c.elo);
        EXPECT_EQ(strengthIsLimited(), c.isLimited);
        EXPECT_EQ(strengthNodeBudget() != 0, c.isLimited == 1);
        if (!c.isLimited) {
            EXPECT_EQ(strengthMargin(), 0);
            EXPECT_EQ(strengthSlipPercent(), 0);
        }
    }
}

// A lower level never gets more nodes, nor a narrower margin, nor fewer slips, and its budget keeps above
// one clock reading.
TEST_F(Strength, LowerLevelsSearchLessAndErrMore) {
    setStrengthLimited(1);
    uint64_t lastBudget = UINT64_MAX;
    int lastMargin = -1;
    int lastSlips = -1;
    for (int elo = STRENGTH_ELO_MAX - 1; elo >= STRENGTH_ELO_MIN; elo -= 7) {
        SCOPED_TRACE(elo);
        setStrengthElo(elo);
        EXPECT_LE(strengthNodeBudget(), lastBudget);
        EXPECT_GE(strengthNodeBudget(), 4096u);
        EXPECT_GE(strengthMargin(), lastMargin);
        EXPECT_GE(strengthSlipPercent(), lastSlips);
        EXPECT_LT(strengthSlipPercent(), 100);
        lastBudget = strengthNodeBudget();
        lastMargin = strengthMargin();
        lastSlips = strengthSlipPercent();
    }
    EXPECT_GT(lastSlips, 0);
    setStrengthElo(STRENGTH_ELO_MIN);
    const uint64_t lowest = strengthNodeBudget();
    setStrengthElo(STRENGTH_ELO_MIN + 300);
    EXPECT_GE(strengthNodeBudget(), 4 * lowest);  // levels 300 apart differ by more than two halvings
}

// Over many seeds a level slips about as often as its percent says: a slip searches two plies with the
// wide margin, any other move with the level's budget and margin; at full strength nothing is limited.
TEST_F(Strength, SlipsComeAsOftenAsTheLevelSays) {
    const StrengthLimits none = strengthLimits(12345);
    EXPECT_EQ(none.nodes, 0u);
    EXPECT_EQ(none.depth, MAX_ITERATION_DEPTH);
    EXPECT_EQ(none.margin, 0);
    setStrengthLimited(1);
    for (int elo : {STRENGTH_ELO_MIN, (STRENGTH_ELO_MIN + STRENGTH_ELO_MAX) / 2, STRENGTH_ELO_MAX - 50}) {
        SCOPED_TRACE(elo);
        setStrengthElo(elo);
        int slips = 0;
        constexpr int DRAWS = 2000;
        for (uint64_t seed = 0; seed < DRAWS; ++seed) {
            StrengthLimits limits = strengthLimits(seed * 0x9e3779b97f4a7c15ULL);
            EXPECT_EQ(limits.nodes, strengthNodeBudget());
            if (limits.depth == MAX_ITERATION_DEPTH) {
                EXPECT_EQ(limits.margin, strengthMargin());
            } else {
                EXPECT_EQ(limits.depth, 2);
                EXPECT_GT(limits.margin, strengthMargin());
                ++slips;
            }
            EXPECT_EQ(strengthLimits(seed * 0x9e3779b97f4a7c15ULL).depth, limits.depth);
        }
        EXPECT_NEAR(slips * 100.0 / DRAWS, strengthSlipPercent(), 4.0);
    }
}

TEST_F(Strength, LevelsOutsideTheRangeAreClamped) {
    setStrengthElo(STRENGTH_ELO_MIN - 500);
    EXPECT_EQ(strengthElo, STRENGTH_ELO_MIN);
    setStrengthElo(STRENGTH_ELO_MAX + 500);
    EXPECT_EQ(strengthElo, STRENGTH_ELO_MAX);
}

TEST_F(Strength, PickStaysWithinTheMarginAndFollowsTheSeed) {
    struct Case {
        int scores[STRENGTH_CANDIDATES];
        int count;
        int margin;
        int reachable[STRENGTH_CANDIDATES];  // 1: some seed picks it
    };
    const Case cases[] = {
        {{50, 40, 30, 20}, 4, 0, {1, 0, 0, 0}},           // no margin: always the best
        {{50, 40, 30, 20}, 4, 200, {1, 1, 1, 1}},         // all within reach
        {{50, 0, -150, -900}, 4, 100, {1, 1, 0, 0}},      // 50, 200 and 950 worse: only the first in reach
        {{999990, 300, 200, 100}, 4, 500, {1, 0, 0, 0}},  // a mate is never given up
        {{10, 10, 0, 0}, 1, 300, {1, 0, 0, 0}},           // one candidate
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.margin);
        int picked[STRENGTH_CANDIDATES] = {};
        for (uint64_t seed = 0; seed < 2000; ++seed) {
            int chosen = pickWithinMargin(c.scores, c.count, c.margin, seed * 0x9e3779b97f4a7c15ULL);
            ASSERT_GE(chosen, 0);
            ASSERT_LT(chosen, c.count);
            EXPECT_EQ(pickWithinMargin(c.scores, c.count, c.margin, seed * 0x9e3779b97f4a7c15ULL), chosen);
            picked[chosen] += 1;
        }
        for (int i = 0; i < STRENGTH_CANDIDATES; ++i) EXPECT_EQ(picked[i] > 0, c.reachable[i] == 1) << i;
        // The better of two moves in reach is picked more often.
        if (c.reachable[1]) {
            EXPECT_GT(picked[0], picked[1]);
        }
    }
}

// The lowest level against full strength on the same positions: every move legal and the same on a second
// run, and some positions get a move other than full strength's.
TEST_F(Strength, LowestLevelPlaysOtherLegalMovesTheSameForTheSamePosition) {
    constexpr int FULL_DEPTH = 7;
    int differ = 0;
    for (const char* fen : POSITIONS) {
        SCOPED_TRACE(fen);
        setUp(fen);
        SearchResult full;
        ASSERT_EQ(think(&full, FULL_DEPTH, 0), 1);
        setStrengthLimited(1);
        setStrengthElo(STRENGTH_ELO_MIN);
        SearchResult weak;
        ASSERT_EQ(think(&weak, MAX_ITERATION_DEPTH, 0), 1);
        EXPECT_EQ(isLegal(weak.move), 1);
        EXPECT_EQ(weak.pv[0], weak.move);
        // The search, then three candidates' searches of half the budget each, every one read the clock late.
        EXPECT_LE(nodeCount, 3 * strengthNodeBudget());
        EXPECT_LE(weak.depth, strengthLimits(strengthChoiceSeed()).depth);
        SearchResult again;
        ASSERT_EQ(think(&again, MAX_ITERATION_DEPTH, 0), 1);
        EXPECT_EQ(again.move, weak.move);
        EXPECT_EQ(again.score, weak.score);
        differ += weak.move != full.move;
        setStrengthLimited(0);
        EXPECT_EQ(positionIsConsistent(), 1);
        EXPECT_EQ(searchPly, 0);
    }
    EXPECT_GE(differ, 2);
}

// A level at the top of the range searches exactly as full strength does.
TEST_F(Strength, TopLevelSearchesTheSameNodes) {
    setUp(POSITIONS[1]);
    SearchResult full;
    ASSERT_EQ(think(&full, 6, 0), 1);
    const uint64_t fullNodes = nodeCount;
    setStrengthLimited(1);
    setStrengthElo(STRENGTH_ELO_MAX);
    SearchResult top;
    ASSERT_EQ(think(&top, 6, 0), 1);
    EXPECT_EQ(nodeCount, fullNodes);
    EXPECT_EQ(top.move, full.move);
    EXPECT_EQ(top.score, full.score);
}

// A weak level's shallow search leaves a deeper stored score of the position alone, and stores one where
// the position had none.
TEST_F(Strength, ShallowSearchKeepsADeeperStoredScore) {
    setUp(POSITIONS[0]);
    setStrengthLimited(1);
    setStrengthElo(STRENGTH_ELO_MIN);
    SearchResult result;
    ASSERT_EQ(think(&result, MAX_ITERATION_DEPTH, 0), 1);
    const StoredPosition* stored = storeLookup();
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->depth, result.depth);
    storeSearchResult(123, 40);
    ASSERT_EQ(think(&result, MAX_ITERATION_DEPTH, 0), 1);
    EXPECT_EQ(storeLookup()->score, 123);
    EXPECT_EQ(storeLookup()->depth, 40);
}

}  // namespace
