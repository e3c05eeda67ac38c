#include "eval/pawns.h"

#include <gtest/gtest.h>

#include "tests/eval/pass_setup.h"
#include "tests/position/square_of.h"

namespace {

// The pawn term alone (without the common term), from a fresh pass of the pawn's colour.
TEST(PawnTerm, SinglePawns) {
    struct Case {
        const char* fen;
        const char* sq;
        int32_t term;
    };
    const Case cases[] = {
        // Passed d5, isolated and backward (-2), stop square uncovered (-1). Blocked by a knight: 1, the
        // d-file's 3 and 4, and the path value 2 (an enemy piece on it) in the base value
        // trunc(20 * 1.2625 + 22 - 11 - 2) + 4 for the first passed pawn.
        {"6k1/8/3n4/3P4/8/8/8/6K1 w - -", "d5", 38},
        // The knight elsewhere: trunc(20 * 1.2625 + 22 - 3 - 0) + 4.
        {"n5k1/8/8/3P4/8/8/8/6K1 w - -", "d5", 48},
        // A centre pawn at home blocked by its own piece pays 1 + 2, on another file 1; the unblocked
        // pawns pay only the uncovered stop square and the backward penalty.
        {"4k3/2p1p3/8/8/8/3B4/3P4/4K3 w - -", "d2", -6},
        {"4k3/2p1p3/8/8/8/8/3P4/4K3 w - -", "d2", -3},
        {"4k3/1p1p4/8/8/8/2B5/2P5/4K3 w - -", "c2", -4},
        {"4k3/1p1p4/8/8/8/8/2P5/4K3 w - -", "c2", -3},
        // No enemy piece: the race rule. With the king on the promotion square there is no race bonus
        // and the rook pawn loses 4: trunc(30 * 1.3 + 22 - 3 - 3) + 4 - 4.
        {"k7/8/P7/8/8/8/8/7K w - -", "a6", 55},
        // The own king on b6 covers the stop square: +2 more.
        {"k7/8/PK6/8/8/8/8/8 w - -", "a6", 57},
        // The king too far away: + 8 * 30 on trunc(30 * 1.3 + 22 - 3) + 4.
        {"7k/8/P7/8/8/8/8/K7 w - -", "a6", 302},
        // With Black's queen and rooks the advance bonus is out of play, and a pawn that is neither
        // doubled, passed nor blocked by an enemy piece sums its facts: every one of them at b4 (isolated,
        // stop square uncovered, backward and frontmost, blocked by the own knight), none at d4.
        {"r2qk2r/2p5/8/1N6/1P6/8/8/6K1 w - -", "b4", -4},
        {"r2qk2r/4p3/8/8/2PP4/8/8/6K1 w - -", "d4", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        ColorPass pass = startPassAt(c.fen, WHITE);
        int sq = squareOf(c.sq);
        addPawnTerm(pass, sq);
        EXPECT_EQ(pass.acc, c.term);
    }
}

struct PawnStep {
    const char* sq;
    int32_t accAfter;
};

// Runs the pawn terms of the listed pawns in the given order (their slot order) on one pass.
static void expectPawnSequence(const char* fen, int side, const PawnStep* steps, int count, ColorPass& pass) {
    pass = startPassAt(fen, side);
    for (int i = 0; i < count; i++) {
        SCOPED_TRACE(steps[i].sq);
        int sq = squareOf(steps[i].sq);
        addPawnTerm(pass, sq);
        EXPECT_EQ(pass.acc, steps[i].accAfter);
    }
}

TEST(PawnTerm, FirstDoubledPawnPaysSixEveryLaterOneSeven) {
    // Every pawn is isolated: e4 frontmost (-1 stop, -6, -2), b3 frontmost (-1, -7, -2), b2 behind b3
    // (-1, -7, -1, blocked -1), e2 behind e4 (-1, -7, -1).
    const PawnStep steps[] = {{"e4", -9}, {"b3", -19}, {"b2", -29}, {"e2", -38}};
    ColorPass pass;
    expectPawnSequence("4k3/1p2p3/8/8/4P3/1P6/1P2P3/4K3 w - -", WHITE, steps, 4, pass);
    EXPECT_EQ(pass.doubledCount, 4);
    EXPECT_EQ(pass.isolatedCount, 4);
}

TEST(PawnTerm, ConnectedProtectedPassedPawnsWithRookBehind) {
    // a5: trunc(20 * 1.3 + 22) + 4 first passed + 6 rook behind + 8 protected (b5 covers a6) + 160 race
    // + 1 free + trunc(12 * 0.5). b5: the same without the first and rook bonuses, with 2 connected.
    const PawnStep steps[] = {{"a5", 233}, {"b5", 458}};
    ColorPass pass;
    expectPawnSequence("6k1/7p/8/PP6/8/8/8/R5K1 w - -", WHITE, steps, 2, pass);
    EXPECT_EQ(pass.passedCount, 2);
    EXPECT_EQ(pass.passedFiles, 3);
}

}  // namespace
