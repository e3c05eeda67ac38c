#include "search/bench.h"

#include <gtest/gtest.h>

#include "position/position.h"
#include "search/clock.h"
#include "tests/bench_signature.h"

namespace {

class Bench : public ::testing::Test {
protected:
    void TearDown() override { searchPly = 0; }
};

TEST_F(Bench, ReducedDepthNodeTotalMatchesTheSignature) {
    EXPECT_EQ(runBench(BENCH_QUICK_DEPTH, benchPositions, benchPositionCount, 0), BENCH_QUICK_SIGNATURE);
}

// The profile-guided build trains on a bench whose clock stands still: the clock seeds the book draw, but
// no node may depend on it.
TEST_F(Bench, FrozenClockSearchesTheSameNodes) {
    const ClockSource saved = clockSource;
    clockSource = [] { return int64_t{0}; };
    const uint64_t nodes = runBench(BENCH_QUICK_DEPTH, benchPositions, benchPositionCount, 0);
    clockSource = saved;
    EXPECT_EQ(nodes, BENCH_QUICK_SIGNATURE);
}

TEST_F(Bench, SlowNodeTotalMatchesTheSignature) {
    EXPECT_EQ(runBench(BENCH_DEFAULT_DEPTH, benchPositions, benchPositionCount, 0), BENCH_SIGNATURE);
}

}  // namespace
