#include "position/types.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Every square once, lowest first, also where the set spans both 32-bit halves that a 32-bit target
// walks one after the other.
TEST(Squares, ForEachSquareVisitsInIncreasingOrder) {
    struct Case {
        Bitboard set;
        std::vector<int> squares;
    };
    const Case cases[] = {
        {0, {}},
        {Bitboard{1} << 5, {5}},
        {Bitboard{1} << 40, {40}},
        {(Bitboard{1} << 63) | (Bitboard{1} << 32) | (Bitboard{1} << 31) | 1, {0, 31, 32, 63}},
        {0xf000000000000f00ull, {8, 9, 10, 11, 60, 61, 62, 63}},
        {0x0000000180000000ull, {31, 32}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        std::vector<int> visited;
        forEachSquare(c.set, [&](int sq) { visited.push_back(sq); });
        EXPECT_EQ(visited, c.squares);
    }
}

}  // namespace
