/*
 * Runs the search clock on two hand-moved clocks, so that each stop decision can be placed on an
 * exact node and moment. The calendar clock gives seconds, which are compared with a budget in
 * centiseconds; the steady clock gives milliseconds for the separate hard limit. A test starts the
 * clock, reports iteration scores that make the search look steady or not, moves a fake clock on
 * and polls until the next reading. Further tests run a whole search under a limit that has
 * already passed and compare the printed thinking line.
 */
#include "search/clock.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "book/store.h"
#include "movegen/legal.h"
#include "position/position.h"
#include "position/setup.h"
#include "search/alphabeta.h"
#include "search/root.h"

namespace {

int64_t fakeSeconds;
int64_t fakeClock() { return fakeSeconds; }
int64_t fakeMillis;
int64_t fakeSteadyClock() { return fakeMillis; }

class SearchClock : public ::testing::Test {
protected:
    // The fakes and their values must be in place before startSearchClock, which takes the
    // starting times from them. One extension raises the budget from 750 to 3000.
    void SetUp() override {
        savedBudget = timeBudget;
        savedExtension = budgetExtension;
        clockSource = fakeClock;
        steadyClockSource = fakeSteadyClock;
        fakeSeconds = 1700000000;  // seconds x 100 needs more than 32 bits
        fakeMillis = 5000;
        timeBudget = 750;
        budgetExtension = 2250;
        startSearchClock();
    }
    // The real sources return before the clock is started again, so no fake starting time is left
    // for later tests.
    void TearDown() override {
        clockSource = systemClockSeconds;
        steadyClockSource = steadyClockMillis;
        timeBudget = savedBudget;
        budgetExtension = savedExtension;
        clockLimit = NO_CLOCK_LIMIT;
        terminationRequested = 0;
        thinkingOutput = 1;
        startSearchClock();
        searchPly = 0;
    }
    // Polls up to the next clock reading and returns what that reading decided.
    static int pollToNextReading() {
        while ((nodeCount + 1) & CLOCK_POLL_MASK) EXPECT_EQ(pollClock(), stopSearch);
        // The loop stops one node short of a multiple of 4096; this poll completes it and reads
        // the clock. From a count of 0 that is the 4096th poll.
        return pollClock();
    }
    // Depth 7 is the lowest at which a score can count as steady, and depth 6 supplies the score
    // it is compared with.
    static void reportDepths(int scoreAtSix, int scoreAtSeven) {
        recordIterationScore(scoreAtSix, 6);
        recordIterationScore(scoreAtSeven, 7);
    }
    int32_t savedBudget = 0;
    int32_t savedExtension = 0;
};

TEST_F(SearchClock, StartsInCentisecondsWithAnEmptyRecord) {
    EXPECT_EQ(clockStart, 170000000000);
    EXPECT_EQ(clockNow, clockStart);
    EXPECT_EQ(nodeCount, 0u);
    EXPECT_EQ(iterDepth, 0);
    EXPECT_EQ(iterScore, -1000000);
    EXPECT_EQ(prevIterScore, -1000000);
}

// A minute is far over the budget of 750, yet the polls in between neither notice it nor update
// clockNow.
TEST_F(SearchClock, ReadsTheClockOnlyEvery4096Nodes) {
    reportDepths(10, 10);
    fakeSeconds += 60;
    for (int i = 1; i < 4096; ++i) ASSERT_EQ(pollClock(), 0);
    EXPECT_EQ(clockNow, clockStart);
    EXPECT_EQ(pollClock(), 1);
    EXPECT_EQ(clockNow, clockStart + 6000);
    EXPECT_EQ(nodeCount, 4096u);
}

// The clock moves in whole seconds: 700 is within 750, 800 is the first value above it.
TEST_F(SearchClock, BudgetOf750LastsUntilTheEighthSecond) {
    reportDepths(10, 10);
    fakeSeconds += 7;
    EXPECT_EQ(pollToNextReading(), 0);
    fakeSeconds += 1;
    EXPECT_EQ(pollToNextReading(), 1);
    EXPECT_EQ(stopSearch, 1);
    EXPECT_EQ(timeBudget, 750);
}

// At 800 the budget grows to 3000 and the search goes on. Exactly 3000 is not yet an overrun; 3100
// is, and since the extension is spent the budget stays as it is.
TEST_F(SearchClock, UnsteadyScoreGetsTheExtensionOnceAndStopsAtTheSecondOverrun) {
    reportDepths(50, 10);  // depth 7 fell by 40
    ASSERT_EQ(scoreIsSteady(), 0);
    fakeSeconds += 8;
    EXPECT_EQ(pollToNextReading(), 0);
    EXPECT_EQ(timeBudget, 3000);
    EXPECT_EQ(budgetExtended, 1);
    fakeSeconds += 22;  // 3000 centiseconds: still within the raised budget
    EXPECT_EQ(pollToNextReading(), 0);
    fakeSeconds += 1;
    EXPECT_EQ(pollToNextReading(), 1);
    EXPECT_EQ(timeBudget, 3000);
}

// The same reading raises the budget and tests it again: 4000 is over 750 and also over 3000.
TEST_F(SearchClock, OverrunBeyondTheExtensionStopsAtOnce) {
    fakeSeconds += 40;  // nothing reported yet: unsteady
    EXPECT_EQ(pollToNextReading(), 1);
    EXPECT_EQ(timeBudget, 3000);
}

TEST_F(SearchClock, SteadyScoreStopsAtTheFirstOverrun) {
    reportDepths(50, 20);  // a fall of exactly 30 is still steady
    ASSERT_EQ(scoreIsSteady(), 1);
    fakeSeconds += 8;
    EXPECT_EQ(pollToNextReading(), 1);
    EXPECT_EQ(timeBudget, 750);
    EXPECT_EQ(budgetExtended, 0);
}

// The flag is answered at once, without waiting for a reading, and a reading that finds time left
// does not clear it.
TEST_F(SearchClock, OnceStoppedEveryPollAnswersStop) {
    stopSearch = 1;
    EXPECT_EQ(pollClock(), 1);
    EXPECT_EQ(pollToNextReading(), 1);
}

// The start moves to the earlier time, so the elapsed time is 0 instead of -10000. The full budget
// then runs from there: 800 is over 750 again. Without this the search would run on until the
// clock had caught up.
TEST_F(SearchClock, ClockThatWentBackRestartsTheCount) {
    reportDepths(10, 10);
    fakeSeconds -= 100;
    EXPECT_EQ(pollToNextReading(), 0);
    EXPECT_EQ(clockStart, fakeSeconds * 100);
    fakeSeconds += 8;
    EXPECT_EQ(pollToNextReading(), 1);
}

// The request is noticed only at a clock reading, which turns it into the ordinary stop flag.
TEST_F(SearchClock, TerminationRequestStopsAtTheNextReading) {
    terminationRequested = 1;
    for (int i = 1; i < 4096; ++i) ASSERT_EQ(pollClock(), 0);
    EXPECT_EQ(pollClock(), 1);
    EXPECT_EQ(stopSearch, 1);
}

// The calendar clock may not have moved on at all when the limit of the steady clock is reached.
TEST_F(SearchClock, ClockLimitStopsWithinTheBudgetAndTheExtension) {
    reportDepths(50, 10);  // unsteady: the budget alone would still be extended
    // The calendar clock stands still, so 0 elapsed does not exceed a budget of 0 and the budget
    // cannot cause the stop below.
    timeBudget = 0;
    clockLimit = 900;
    fakeMillis += 899;
    EXPECT_EQ(pollToNextReading(), 0);
    EXPECT_EQ(clockLimitPassed(), 0);
    // The limit counts as passed when it is reached, at 900, while the budget has to be exceeded.
    fakeMillis += 1;
    EXPECT_EQ(clockLimitPassed(), 1);
    EXPECT_EQ(pollToNextReading(), 1);
    EXPECT_EQ(clockNow, clockStart);
    EXPECT_EQ(budgetExtended, 0);
}

TEST_F(SearchClock, WithoutClockLimitOnlyTheBudgetCounts) {
    reportDepths(10, 10);
    fakeMillis += 1000000;
    EXPECT_EQ(clockLimitPassed(), 0);
    fakeSeconds += 7;
    EXPECT_EQ(pollToNextReading(), 0);
    fakeSeconds += 1;
    EXPECT_EQ(pollToNextReading(), 1);
}

// The 5000 ms between the searches would use up the limit of 900 if the old start were kept.
TEST_F(SearchClock, ClockLimitCountsFromTheStartOfTheSearch) {
    clockLimit = 900;
    fakeMillis += 5000;  // time spent between two searches
    startSearchClock();
    EXPECT_EQ(steadyStart, fakeMillis);
    fakeMillis += 899;
    EXPECT_EQ(clockLimitPassed(), 0);
}

// A limit that has passed: the first clock test inside the first iteration stops it, and the root plays
// the best move it has; a first iteration too small to reach a clock test is the last one.
TEST_F(SearchClock, PassedClockLimitStillGivesALegalMove) {
    const struct {
        const char* fen;
        int stoppedInside;
    } cases[] = {
        {"rnbqkbnr/8/8/pppppppp/PPPPPPPP/8/8/RNBQKBNR w KQkq -", 1},  // depth 2 takes some 90000 nodes
        {"r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ - 0 8", 0},  // under 4096
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        ASSERT_EQ(setupFromFen(c.fen), 1);
        storeClear();
        thinkingOutput = 0;
        timeBudget = INT32_MAX;
        budgetExtension = 0;
        // With a limit of 0 the very first reading stops the search, while the large budget never
        // does.
        clockLimit = 0;
        SearchResult result;
        ASSERT_EQ(think(&result), 1);
        EXPECT_EQ(rootDepth, 2);
        EXPECT_EQ(stopSearch, c.stoppedInside);
        if (c.stoppedInside) {
            EXPECT_GE(nodeCount, CLOCK_POLL_MASK + 1);  // the nodes that unwind after the stop count too
            // After the stop the search unwinds before a second reading would fall due.
            EXPECT_LT(nodeCount, 2 * (CLOCK_POLL_MASK + 1));
        } else {
            EXPECT_LT(nodeCount, CLOCK_POLL_MASK + 1);
        }
        // Generated again at ply 0, so think must have taken back all its moves by now. Exactly
        // one match shows that the move is legal and listed once.
        ASSERT_EQ(generateLegalMoves(), 1);
        int legal = 0;
        for (int i = moveStart[0]; i < moveStart[1]; ++i) legal += moveList[i] == result.move;
        EXPECT_EQ(legal, 1);
        EXPECT_EQ(searchPly, 0);
        EXPECT_EQ(positionIsConsistent(), 1);
    }
    storeClear();
}

TEST_F(SearchClock, SteadinessNeedsDepthAboveSixAndAFallOfAtMost30) {
    struct Case {
        int previousDepth, previousScore, depth, score, steady;
    };
    // A previousDepth of 0 means no earlier report. The comparison score is then still -1000000,
    // so even -999000 is no fall. The first case has no fall either, but depth 6 is too shallow.
    // 70 is a fall of 30, 69 one of 31.
    const Case cases[] = {
        {5, 100, 6, 100, 0}, {6, 100, 7, 70, 1},    {6, 100, 7, 69, 0},
        {7, -5, 8, 300, 1},  {0, 0, 7, -999000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.score);
        startSearchClock();
        if (c.previousDepth > 0) recordIterationScore(c.previousScore, c.previousDepth);
        recordIterationScore(c.score, c.depth);
        EXPECT_EQ(scoreIsSteady(), c.steady);
    }
}

// A new score at the same depth replaces only the current one; a new depth first moves the current
// record to the previous one. A fall is thus measured from the final score of the depth before,
// here 25 and not 10.
TEST_F(SearchClock, IterationRecordKeepsTheLastScoreOfThePreviousDepth) {
    recordIterationScore(10, 2);
    recordIterationScore(25, 2);
    recordIterationScore(-4, 3);
    EXPECT_EQ(prevIterDepth, 2);
    EXPECT_EQ(prevIterScore, 25);
    EXPECT_EQ(iterDepth, 3);
    EXPECT_EQ(iterScore, -4);
    recordIterationScore(8, 3);
    EXPECT_EQ(prevIterScore, 25);
    EXPECT_EQ(iterScore, 8);
}

std::string thinkingLine(int depth, int score, int64_t elapsed, uint64_t nodes, const Move* line) {
    // Text still buffered from before would otherwise end up in the captured line.
    std::fflush(stdout);
    ::testing::internal::CaptureStdout();
    printThinking(depth, score, elapsed, nodes, line);
    std::fflush(stdout);
    return ::testing::internal::GetCapturedStdout();
}

TEST_F(SearchClock, ThinkingLineShowsDepthScoreTimeRateAndTheLine) {
    ASSERT_EQ(setupFromFen(START_FEN), 1);
    const Move e2e4 = encodeMove(52, 36, PAWN, 0), e7e5 = encodeMove(12, 28, PAWN, 0);
    const Move line[] = {e2e4, e7e5, 0};
    const Move empty[] = {0};
    struct Case {
        int depth, score;
        int64_t elapsed;
        uint64_t nodes;
        const Move* line;
        const char* text;
    };
    // The rate divides the nodes by whole seconds: 250 centiseconds count as 2, so 1000000 nodes
    // give 500000, and under one second it is 0. It is printed modulo 2^32, which turns
    // 123456789012 into 3197704724. Numbers wider than their column push the rest to the right.
    const Case cases[] = {
        {5, 23, 99, 12345, line, " 5   23   99          0 e2e4 e7e5 \n"},
        {12, -140, 250, 1000000, line, "12 -140  250     500000 e2e4 e7e5 \n"},
        {7, 999998, 12345, 7, empty, " 7 999998 12345          0 \n"},
        {3, 0, 100, 123456789012ull, empty, " 3    0  100 3197704724 \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(thinkingLine(c.depth, c.score, c.elapsed, c.nodes, c.line), c.text);
    }
}

// Sixteen moves come before the closing 0, so it is the limit of 14 that ends the line. The rate
// is 3000 nodes over 3 seconds.
TEST_F(SearchClock, ThinkingLinePrintsAtMost14Moves) {
    ASSERT_EQ(setupFromFen(START_FEN), 1);
    const Move out = encodeMove(62, 45, KNIGHT, 0), back = encodeMove(45, 62, KNIGHT, 0);
    Move line[17];
    for (int i = 0; i < 16; ++i) line[i] = i % 2 == 0 ? out : back;
    line[16] = 0;
    std::string expected = " 9   15  300       1000 ";
    for (int i = 0; i < 7; ++i) expected += "g1f3 f3g1 ";
    EXPECT_EQ(thinkingLine(9, 15, 300, 3000, line), expected + "\n");
}

// Not even the line break is printed.
TEST_F(SearchClock, ThinkingLineIsSilencedByTheOutputFlag) {
    const Move empty[] = {0};
    thinkingOutput = 0;
    EXPECT_EQ(thinkingLine(4, 1, 1, 1, empty), "");
    thinkingOutput = 1;
}

}  // namespace
