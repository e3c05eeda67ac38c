#include "position/sliders.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// The attack set walked square by square in the (row, file) directions given.
Bitboard walkedAttacks(int sq, Bitboard occupied, const int (*directions)[2]) {
    Bitboard attacks = 0;
    for (int d = 0; d < 4; ++d) {
        int row = sq / 8 + directions[d][0];
        int file = sq % 8 + directions[d][1];
        for (; row >= 0 && row < 8 && file >= 0 && file < 8;
             row += directions[d][0], file += directions[d][1]) {
            attacks |= Bitboard{1} << (row * 8 + file);
            if (occupied & (Bitboard{1} << (row * 8 + file))) break;
        }
    }
    return attacks;
}

constexpr int DIAGONALS[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
constexpr int STRAIGHTS[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};

// Sparse and dense boards from a fixed sequence, the empty and the full board among them.
uint64_t nextBoard(uint64_t& state) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
}

TEST(Sliders, RaysStopAtTheFirstOccupiedSquare) {
    uint64_t state = 0x2545f4914f6cdd1dull;
    for (int i = 0; i < 400; ++i) {
        Bitboard occupied = nextBoard(state);
        if (i % 4 == 1) occupied &= nextBoard(state);
        if (i % 4 == 2) occupied &= nextBoard(state) & nextBoard(state);
        if (i == 0) occupied = 0;
        if (i == 3) occupied = ~Bitboard{0};
        for (int sq = 0; sq < 64; ++sq) {
            SCOPED_TRACE("square " + std::to_string(sq) + " board " + std::to_string(occupied));
            ASSERT_EQ(bishopAttacks(sq, occupied), walkedAttacks(sq, occupied, DIAGONALS));
            ASSERT_EQ(rookAttacks(sq, occupied), walkedAttacks(sq, occupied, STRAIGHTS));
            ASSERT_EQ(queenAttacks(sq, occupied), bishopAttacks(sq, occupied) | rookAttacks(sq, occupied));
        }
    }
}

// The squares of the rays from sq that can block something behind them: each ray without its last square.
Bitboard blockingSquares(int sq, const int (*directions)[2]) {
    Bitboard squares = 0;
    for (int d = 0; d < 4; ++d) {
        for (int row = sq / 8 + directions[d][0], file = sq % 8 + directions[d][1];;
             row += directions[d][0], file += directions[d][1]) {
            const int nextRow = row + directions[d][0];
            const int nextFile = file + directions[d][1];
            if (nextRow < 0 || nextRow > 7 || nextFile < 0 || nextFile > 7) break;
            squares |= Bitboard{1} << (row * 8 + file);
        }
    }
    return squares;
}

// Every subset of every square's blocking squares, which are all the boards the lookups tell apart, with
// the rest of the board empty and with it full.
TEST(Sliders, EveryBlockerSubsetGivesTheWalkedSet) {
    for (int sq = 0; sq < 64; ++sq) {
        SCOPED_TRACE("square " + std::to_string(sq));
        const Bitboard rest[2] = {0, ~(Bitboard{1} << sq)};
        const Bitboard diagonalMask = blockingSquares(sq, DIAGONALS);
        const Bitboard straightMask = blockingSquares(sq, STRAIGHTS);
        Bitboard subset = 0;
        do {
            const Bitboard expected = walkedAttacks(sq, subset, DIAGONALS);
            for (const Bitboard others : rest)
                ASSERT_EQ(bishopAttacks(sq, subset | (others & ~diagonalMask)), expected) << subset;
            subset = (subset - diagonalMask) & diagonalMask;
        } while (subset);
        do {
            const Bitboard expected = walkedAttacks(sq, subset, STRAIGHTS);
            for (const Bitboard others : rest)
                ASSERT_EQ(rookAttacks(sq, subset | (others & ~straightMask)), expected) << subset;
            subset = (subset - straightMask) & straightMask;
        } while (subset);
    }
}

// Between and line of two squares, walked from the first square in the direction of the second: the squares
// passed before reaching it, and the whole line to both edges; both empty when the squares share no line.
TEST(Sliders, BetweenAndLineOfTwoSquares) {
    for (int a = 0; a < 64; ++a) {
        for (int b = 0; b < 64; ++b) {
            SCOPED_TRACE(std::to_string(a) + " " + std::to_string(b));
            const int rows = b / 8 - a / 8;
            const int files = b % 8 - a % 8;
            Bitboard between = 0;
            Bitboard line = 0;
            if (a != b && (rows == 0 || files == 0 || rows == files || rows == -files)) {
                const int dr = (rows > 0) - (rows < 0);
                const int df = (files > 0) - (files < 0);
                line = Bitboard{1} << a;
                for (int sign = -1; sign <= 1; sign += 2) {
                    bool reached = false;
                    for (int row = a / 8 + sign * dr, file = a % 8 + sign * df;
                         row >= 0 && row < 8 && file >= 0 && file < 8; row += sign * dr, file += sign * df) {
                        const int sq = row * 8 + file;
                        line |= Bitboard{1} << sq;
                        if (sq == b) reached = true;
                        if (sign == 1 && !reached) between |= Bitboard{1} << sq;
                    }
                }
            }
            EXPECT_EQ(squaresBetween(a, b), between);
            EXPECT_EQ(lineThrough(a, b), line);
        }
    }
}

}  // namespace
