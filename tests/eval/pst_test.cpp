/*
 * Pins the positional square values to fixed numbers at each stage of their making: the raw reach
 * sums, the scaled table of one piece type, the finished tables of both colours, and the totals
 * kept in the position. The tables and the position are global state, so the tests that read them
 * first set up a board and then rebuild. The reach tests work on a local array and need no board.
 */
#include "eval/pst.h"

#include <gtest/gtest.h>

#include "position/position.h"
#include "position/setup.h"

namespace {

// The White tables as printed, rank 8 first (square order); b2 and g2 hold the fianchetto bonus.
struct PrintedTable {
    int type;
    // Index 0 is a8 and 63 is h1, so e4 is 4 * 8 + 4 = 36.
    int32_t values[64];
};

// The king's values peak at 36, on d6 and e6; the other five tables peak at 32.
constexpr PrintedTable WHITE_TABLES[] = {
    {PAWN, {0,  0,  0, 0,  0,  0,  0,  0,  12, 16, 24, 32, 32, 24, 16, 12, 12, 16, 24, 32, 32, 24,
            16, 12, 8, 12, 16, 24, 24, 16, 12, 8,  6,  8,  12, 16, 16, 12, 8,  6,  6,  8,  2,  10,
            10, 2,  8, 6,  4,  4,  4,  0,  0,  4,  4,  4,  0,  0,  0,  0,  0,  0,  0,  0}},
    {KNIGHT, {8,  12, 16, 18, 18, 16, 12, 8,  12, 16, 23, 25, 25, 23, 16, 12, 14, 21, 29, 31, 31, 29,
              21, 14, 14, 21, 28, 32, 32, 28, 21, 14, 13, 19, 26, 28, 28, 26, 19, 13, 10, 15, 21, 23,
              23, 21, 15, 10, 7,  11, 14, 16, 16, 14, 11, 7,  4,  6,  8,  9,  9,  8,  6,  4}},
    {BISHOP, {19, 17, 16, 15, 15, 16, 17, 19, 16, 22, 21, 20, 20, 21, 22, 16, 15, 20, 26, 26, 26, 26,
              20, 15, 14, 19, 25, 32, 32, 25, 19, 14, 15, 19, 25, 30, 30, 25, 19, 15, 16, 20, 25, 23,
              23, 25, 20, 16, 17, 24, 19, 18, 18, 19, 24, 17, 19, 16, 15, 14, 14, 15, 16, 19}},
    {ROOK, {32, 32, 32, 32, 32, 32, 32, 32, 31, 31, 31, 31, 31, 31, 31, 31, 30, 30, 30, 30, 30, 30,
            30, 30, 29, 29, 29, 29, 29, 29, 29, 29, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28, 28,
            28, 28, 28, 28, 27, 27, 27, 27, 27, 27, 27, 27, 26, 26, 26, 26, 26, 26, 26, 26}},
    {QUEEN, {23, 24, 24, 24, 24, 24, 24, 23, 23, 26, 27, 27, 27, 27, 26, 23, 23, 26, 29, 29, 29, 29,
             26, 23, 23, 26, 29, 32, 32, 29, 26, 23, 23, 26, 29, 31, 31, 29, 26, 23, 23, 26, 28, 28,
             28, 28, 26, 23, 22, 25, 25, 25, 25, 25, 25, 22, 22, 22, 22, 22, 22, 22, 22, 22}},
    {KING, {10, 17, 20, 21, 21, 20, 17, 10, 16, 27, 32, 34, 34, 32, 27, 16, 16, 28, 34, 36, 36, 34,
            28, 16, 14, 24, 29, 30, 30, 29, 24, 14, 10, 18, 22, 23, 23, 22, 18, 10, 7,  12, 15, 15,
            15, 15, 12, 7,  4,  7,  8,  9,  9,  8,  7,  4,  1,  3,  3,  4,  4,  3,  3,  1}},
};

TEST(PieceSquare, TablesMatchThePrintedValuesAndBlackMirrorsWhite) {
    ASSERT_EQ(setupFromFen(START_FEN), 1);
    // The rebuild also sums the scores of the pieces on the board, so the position has to be there
    // before it.
    buildPieceSquareTables();
    for (const PrintedTable& table : WHITE_TABLES) {
        SCOPED_TRACE(table.type);
        for (int sq = 0; sq < 64; sq++) {
            SCOPED_TRACE(sq);
            EXPECT_EQ(pieceSquare[WHITE][table.type][sq], table.values[sq]);
            // XOR with 56 flips the rank and keeps the file: White's e4 (36) is compared with
            // Black's e5 (28).
            EXPECT_EQ(pieceSquare[BLACK][table.type][sq ^ 56], table.values[sq]);
        }
    }
    for (int color = WHITE; color <= BLACK; color++) {
        for (int sq = 0; sq < 64; sq++) {
            // An empty square must add nothing to a score, and neither may index 7, which no piece
            // in the tables above uses.
            EXPECT_EQ(pieceSquare[color][EMPTY][sq], 0);
            EXPECT_EQ(pieceSquare[color][7][sq], 0);
        }
    }
}

TEST(PieceSquare, LargestReachValuesAreTheTableDivisors) {
    struct Case {
        int type;
        int32_t largest;
    };
    constexpr Case CASES[] = {{KNIGHT, 1615}, {BISHOP, 4948}, {ROOK, 12054}, {QUEEN, 56000}, {KING, 3024}};
    int32_t reach[64];
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.type);
        // The array is never cleared here, so the second call matches only if each call starts its
        // sums afresh.
        EXPECT_EQ(accumulateReach(c.type, WHITE, REACH_PASSES, reach), c.largest);
        EXPECT_EQ(accumulateReach(c.type, BLACK, REACH_PASSES, reach), c.largest);
    }
}

TEST(PieceSquare, KnightReachOnE4GrowsPassByPass) {
    constexpr int E4 = 36;
    constexpr int32_t EXPECTED[] = {24, 208, 1451};
    int32_t reach[64];
    for (int passes = 1; passes <= 3; passes++) {
        SCOPED_TRACE(passes);
        accumulateReach(KNIGHT, WHITE, passes, reach);
        EXPECT_EQ(reach[E4], EXPECTED[passes - 1]);
    }
    int32_t table[64];
    buildPieceTable(KNIGHT, WHITE, table, pieceSquareScale[KNIGHT]);
    // The three-pass sum is the one that gets scaled: 46432 / 1615 truncates to 28, the printed
    // knight value for e4.
    EXPECT_EQ(table[E4], 1451 * 32 / 1615);
}

TEST(PieceSquare, RebuildRecomputesPstScoreFromTheBoard) {
    ASSERT_EQ(setupFromFen("r5k1/7p/1Rp2rp1/2Pp4/P2Qp3/4PqP1/3R1P1P/6K1 w - - 0 38"), 1);
    int32_t expected[2] = {position.pstScore[WHITE], position.pstScore[BLACK]};
    // Wrong totals on purpose: a rebuild that added to the old sums instead of replacing them
    // would fail.
    position.pstScore[WHITE] = 12345;
    position.pstScore[BLACK] = -7;
    buildPieceSquareTables();
    EXPECT_EQ(position.pstScore[WHITE], expected[WHITE]);
    EXPECT_EQ(position.pstScore[BLACK], expected[BLACK]);
    // White: rooks b6 30 and d2 27, pawns c5 16, a4 6, e3 10, g3 8, f2 4, h2 4, queen d4 31, king g1 3.
    EXPECT_EQ(position.pstScore[WHITE], 30 + 27 + 16 + 6 + 10 + 8 + 4 + 4 + 31 + 3);
}

TEST(PieceSquare, StartPositionScoresAlikeForBothColours) {
    ASSERT_EQ(setupFromFen(START_FEN), 1);
    buildPieceSquareTables();
    EXPECT_EQ(position.pstScore[WHITE], position.pstScore[BLACK]);
    // The difference is 144: pawns 24, rooks 52, knights 12, bishops 30, queen 22 and king 4.
    EXPECT_EQ(position.pstScore[WHITE], 1004554 - 1004410);
}

}  // namespace
