#include "eval/pieces.h"

#include <gtest/gtest.h>

#include "tests/eval/pass_setup.h"
#include "tests/position/square_of.h"

namespace {

TEST(SliderScan, MobilityStepsAndXRays) {
    struct Case {
        const char* fen;
        int type;
        const char* sq;
        int value;
    };
    const Case cases[] = {
        {START_FEN, BISHOP, "c1", -3},
        {START_FEN, ROOK, "a1", -3},
        {START_FEN, QUEEN, "d1", -3},
        {"4k3/8/8/8/8/2P5/8/B3K3 w - -", BISHOP, "a1", 1},  // one empty square
        {"4k3/8/8/8/3P4/8/8/B3K3 w - -", BISHOP, "a1", 1},  // two
        {"4k3/8/8/4P3/8/8/8/B3K3 w - -", BISHOP, "a1", 3},  // three
        // Eight empty squares; the knight on a4 is pinned to the king, or, if White's, uncovers a check.
        {"k7/8/8/8/n7/8/8/R6K w - -", ROOK, "a1", 11},
        {"k7/8/8/8/N7/8/8/R6K w - -", ROOK, "a1", 11},
        {"k7/8/8/8/p7/8/8/R6K w - -", ROOK, "a1", 3},  // no x-ray through a pawn
        // Through the knight on c3 to a knight on e5: nothing while d6 defends it, a pin of 6 without.
        {"k7/8/3p4/4n3/8/2n5/8/B5K1 w - -", BISHOP, "a1", 1},
        {"k7/8/8/4n3/8/2n5/8/B5K1 w - -", BISHOP, "a1", 7},
        // Behind an own rook an undefended enemy rook of equal weight: 4, and six empty squares.
        {"k7/8/8/8/r7/8/R7/R6K w - -", ROOK, "a1", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        ASSERT_EQ(setupFromFen(c.fen), 1);
        buildAttackMaps();
        EXPECT_EQ(sliderScan(WHITE, c.type, squareOf(c.sq)), c.value);
    }
}

TEST(KnightTerm, PawnCountsSetTheKnightPawnTerm) {
    struct Case {
        const char* fen;
        int32_t knightPawnTerm;
        int32_t term;  // of the White knight on d5
    };
    const Case cases[] = {
        // Close to the king (+4), no pawn support.
        {"4k3/pppppppp/8/3N4/8/8/PPPPPPPP/4K3 w - -", 8, -4},
        {"4k3/8/8/3N4/8/8/8/4K3 w - -", 8, -4},
        // The c4 pawn makes d5 an outpost: +1 and the d-file's 4 in the enemy half.
        {"4k3/8/8/3N4/2P5/8/7P/4K3 w - -", 7, 2},
        {"4k3/pp6/8/3N4/8/8/8/4K3 w - -", 9, -5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        ColorPass pass = startPassAt(c.fen, WHITE);
        EXPECT_EQ(pass.knightPawnTerm, c.knightPawnTerm);
        int sq = squareOf("d5");
        addKnightTerm(pass, sq);
        EXPECT_EQ(pass.acc, c.term);
    }
}

TEST(RookTerm, FilesAndTheSeventhRank) {
    struct Case {
        const char* fen;
        const char* sq;
        int32_t term;
    };
    const Case cases[] = {
        // d-file 3, mobility 3, no pawn on the file 4 + 6, back rank 2, enemy pawns (8 - 2) / 2.
        {"4k3/pp6/8/8/8/8/PP6/3RK3 w - -", "d1", 21},
        // Only an enemy pawn ahead: 4, and (8 - 3) / 2.
        {"4k3/pp1p4/8/8/8/8/PP6/3RK3 w - -", "d1", 14},
        // On the 7th with no pawn there and the king off its back rank: no bonus.
        {"8/R5k1/8/8/8/8/8/4K3 w - -", "a7", 18},
        // With the king on its back rank: + 12 * 1 + 8.
        {"6k1/R7/8/8/8/8/8/4K3 w - -", "a7", 38},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        ColorPass pass = startPassAt(c.fen, WHITE);
        int sq = squareOf(c.sq);
        addRookTerm(pass, sq);
        EXPECT_EQ(pass.acc, c.term);
    }
}

TEST(RookTerm, SecondRookOnTheSeventhEarnsFourMore) {
    ColorPass pass = startPassAt("6k1/RR6/8/8/8/8/8/4K3 w - -", WHITE);
    addRookTerm(pass, squareOf("a7"));
    EXPECT_EQ(pass.acc, 40);
    addRookTerm(pass, squareOf("b7"));
    EXPECT_EQ(pass.acc, 84);
    EXPECT_EQ(pass.rook7thCount, 2);
}

TEST(QueenTerm, TropismVanishesAtFourteenStepsWhateverThePhase) {
    // Mobility +3, more than two squares from the own king -1, tropism (14 - 14) x scale.
    const char* const fens[] = {"7k/8/8/8/8/8/8/Q3K3 w - -", "nn5k/8/8/8/8/8/8/Q3K3 w - -",
                                "r6k/8/8/8/8/8/8/Q3K3 w - -"};
    for (const char* fen : fens) {
        SCOPED_TRACE(fen);
        ColorPass pass = startPassAt(fen, WHITE);
        addQueenTerm(pass, squareOf("a1"));
        EXPECT_EQ(pass.acc, 2);
    }
}

}  // namespace
