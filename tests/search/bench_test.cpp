#include "search/bench.h"

#include <gtest/gtest.h>

#include "position/position.h"
#include "tests/bench_signature.h"

namespace {

class Bench : public ::testing::Test {
protected:
    void TearDown() override { searchPly = 0; }
};

TEST_F(Bench, ReducedDepthNodeTotalMatchesTheSignature) {
    EXPECT_EQ(runBench(BENCH_QUICK_DEPTH, benchPositions, benchPositionCount, 0), BENCH_QUICK_SIGNATURE);
}

TEST_F(Bench, SlowNodeTotalMatchesTheSignature) {
    EXPECT_EQ(runBench(BENCH_DEFAULT_DEPTH, benchPositions, benchPositionCount, 0), BENCH_SIGNATURE);
}

}  // namespace
