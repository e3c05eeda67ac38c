/*
 * Checks lookup tables of attacks, masks, low bits and hash keys against values worked out by hand
 * or redrawn from rand(). The expected sets are built from square names, so a failure can be
 * followed on a board. The tables are only read here; the key test also reseeds the C library
 * generator and depends on drawing in exactly the order the keys were drawn in.
 */
#include "position/tables.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/position/square_of.h"

namespace {

// A union, so a repeated name changes nothing and an empty list gives the empty set.
Bitboard squaresOf(std::initializer_list<const char*> names) {
    Bitboard set = 0;
    for (const char* name : names) set |= squareBit(squareOf(name));
    return set;
}

constexpr int BIT_PAWN = 1 << PAWN;
constexpr int BIT_KNIGHT = 1 << KNIGHT;
constexpr int BIT_BISHOP = 1 << BISHOP;
constexpr int BIT_ROOK = 1 << ROOK;
constexpr int BIT_QUEEN = 1 << QUEEN;
constexpr int BIT_KING = 1 << KING;

// A difference is 16 for each row plus 1 for each file. The step leads one square along the line:
// 112 is seven steps of 16, -105 seven of -15. It is 0 for knight jumps and for differences no
// piece covers, such as 35. The pawn bit stands at both 15 and -17, so the mask alone does not
// tell the pawn's colour.
TEST(AttackTables, MaskAndStepByDifference) {
    struct Case {
        int difference;
        int mask;
        int step;
    };
    const Case cases[] = {
        {0, 0, 0},
        {15, BIT_PAWN | BIT_BISHOP | BIT_QUEEN | BIT_KING, 15},
        {-17, BIT_PAWN | BIT_BISHOP | BIT_QUEEN | BIT_KING, -17},
        {1, BIT_ROOK | BIT_QUEEN | BIT_KING, 1},
        {-16, BIT_ROOK | BIT_QUEEN | BIT_KING, -16},
        {33, BIT_KNIGHT, 0},
        {-14, BIT_KNIGHT, 0},
        {32, BIT_ROOK | BIT_QUEEN, 16},
        {112, BIT_ROOK | BIT_QUEEN, 16},
        {-7, BIT_ROOK | BIT_QUEEN, -1},
        {119, BIT_BISHOP | BIT_QUEEN, 17},
        {-105, BIT_BISHOP | BIT_QUEEN, -15},
        {35, 0, 0},
        {19, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.difference);
        // Differences run from -119 to 119; adding 119 makes them indexes from 0.
        EXPECT_EQ(attackMask[c.difference + 119], c.mask);
        EXPECT_EQ(attackStep[c.difference + 119], c.step);
    }
}

// Attacker minus target, with rows counted from rank 8 down: b1 to c3 is two rows and minus one
// file, 2 * 16 - 1 = 31. Swapping the squares flips the sign.
TEST(AttackTables, IndexIsTheDifferenceOfAttackerAndTarget) {
    EXPECT_EQ(attackIndex(squareOf("a1"), squareOf("a8")), 119 + 112);
    EXPECT_EQ(attackIndex(squareOf("b1"), squareOf("c3")), 119 + 31);
    EXPECT_EQ(attackIndex(squareOf("h8"), squareOf("a1")), 119 - 105);
}

TEST(Masks, SamplesBySquare) {
    struct Case {
        const char* name;
        Bitboard actual;
        Bitboard expected;
    };
    // Squares at the edge show that no mask wraps round to the opposite file. The passed mask
    // takes in the neighbouring files ahead, the support mask those files from the square's own
    // rank backwards without its own file. King zone and diagonals contain the square itself; the
    // king mask does not.
    const Case cases[] = {
        {"passed white a7", passedMask[WHITE][squareOf("a7")], squaresOf({"a8", "b8"})},
        {"passed white a8", passedMask[WHITE][squareOf("a8")], 0},
        {"passed black g2", passedMask[BLACK][squareOf("g2")], squaresOf({"f1", "g1", "h1"})},
        {"passed white e6", passedMask[WHITE][squareOf("e6")],
         squaresOf({"d7", "e7", "f7", "d8", "e8", "f8"})},
        {"front black e1", frontFileMask[BLACK][squareOf("e1")], 0},
        {"front white e3", frontFileMask[WHITE][squareOf("e3")], squaresOf({"e4", "e5", "e6", "e7", "e8"})},
        {"front black b7", frontFileMask[BLACK][squareOf("b7")],
         squaresOf({"b6", "b5", "b4", "b3", "b2", "b1"})},
        {"support white e3", supportMask[WHITE][squareOf("e3")],
         squaresOf({"d3", "d2", "d1", "f3", "f2", "f1"})},
        {"support black a6", supportMask[BLACK][squareOf("a6")], squaresOf({"b6", "b7", "b8"})},
        {"knight b1", knightMask[squareOf("b1")], squaresOf({"a3", "c3", "d2"})},
        {"knight h8", knightMask[squareOf("h8")], squaresOf({"g6", "f7"})},
        {"king a8", kingMask[squareOf("a8")], squaresOf({"b8", "a7", "b7"})},
        {"king zone h1", kingZoneMask[squareOf("h1")], squaresOf({"h1", "g1", "g2", "h2"})},
        {"diagonal a1", diagonalMask[squareOf("a1")],
         squaresOf({"a1", "b2", "c3", "d4", "e5", "f6", "g7", "h8"})},
        {"diagonal c1", diagonalMask[squareOf("c1")], squaresOf({"c1", "d2", "e3", "f4", "g5", "h6"})},
        {"anti-diagonal a8", antiDiagonalMask[squareOf("a8")],
         squaresOf({"a8", "b7", "c6", "d5", "e4", "f3", "g2", "h1"})},
        {"anti-diagonal d1", antiDiagonalMask[squareOf("d1")], squaresOf({"d1", "c2", "b3", "a4"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.actual, c.expected);
    }
}

TEST(Masks, LightAndDarkSquares) {
    EXPECT_NE(lightSquares & squareBit(squareOf("a8")), 0u);
    EXPECT_NE(lightSquares & squareBit(squareOf("h1")), 0u);
    EXPECT_NE(darkSquares & squareBit(squareOf("a1")), 0u);
    EXPECT_NE(darkSquares & squareBit(squareOf("b8")), 0u);
    // A full XOR means each square is in exactly one of the two sets.
    EXPECT_EQ(lightSquares ^ darkSquares, ~Bitboard{0});
    EXPECT_EQ(countSquares(lightSquares), 32);
}

TEST(Masks, LowBitOfByte) {
    // Byte 0 gives 0 just as odd bytes do, so a caller has to rule out zero first.
    EXPECT_EQ(lowBitOfByte[0], 0);
    EXPECT_EQ(lowBitOfByte[1], 0);
    EXPECT_EQ(lowBitOfByte[128], 7);
    EXPECT_EQ(lowBitOfByte[12], 2);
    EXPECT_EQ(lowBitOfByte[255], 0);
    EXPECT_EQ(lowBitOfByte[0x60], 5);
}

// The keys are five unseeded draws each, colour by colour, type by type, square by square; the learn file
// relies on every run drawing the same keys.
TEST(Zobrist, KeysFollowTheUnseededDrawOrder) {
    // Unseeded rand() is rand() after srand(1); redrawing the same count leaves the generator where
    // start-up left it.
    srand(1);
    for (int color = WHITE; color <= BLACK; color++) {
        EXPECT_EQ(zobrist[color][EMPTY][0], 0u);
        EXPECT_EQ(zobrist[color][7][63], 0u);
        for (int type = PAWN; type <= KING; type++) {
            for (int sq = 0; sq < 64; sq++) {
                uint64_t r[5];
                for (uint64_t& v : r) v = static_cast<uint64_t>(rand());
                // The first draw gets the highest shift and keeps only its low four bits. The
                // draws are stored first because the operands of ^ have no fixed order of
                // evaluation.
                uint64_t expected = r[4] ^ (r[3] << 15) ^ (r[2] << 30) ^ (r[1] << 45) ^ (r[0] << 60);
                ASSERT_EQ(zobrist[color][type][sq], expected) << color << " " << type << " " << sq;
            }
        }
    }
}

}  // namespace
