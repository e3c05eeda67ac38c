#include "eval/king.h"

#include <gtest/gtest.h>

#include <string>

#include "position/position.h"
#include "position/setup.h"
#include "tests/eval/pass_setup.h"
#include "tests/position/square_of.h"

namespace {

struct SafetyCase {
    const char* fen;
    int side;
    int safety;
};

static void expectSafety(const SafetyCase* cases, int count, int castled) {
    for (int i = 0; i < count; i++) {
        const SafetyCase& c = cases[i];
        SCOPED_TRACE(c.fen);
        ASSERT_EQ(setupFromFen(c.fen), 1);
        position.castled[c.side] = castled;
        buildAttackMaps();
        EXPECT_EQ(kingSafety(c.side), c.safety);
    }
}

TEST(KingSafety, EscapesThreatsShelterAndCastlingRights) {
    const SafetyCase cases[] = {
        // No escape square, no threat; shelter, pawn files and castling sides cost nothing.
        {START_FEN, WHITE, -4},
        {START_FEN, BLACK, -4},
        // One escape square (g1), no enemy queen.
        {"7k/8/8/8/8/8/6PP/7K w - -", WHITE, -2},
        // Two escape squares (d1, f1) and the castling sides open or not.
        {"r2qk2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq -", WHITE, -1},
        {"r2qk2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w Kkq -", WHITE, -3},
        {"r2qk2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w Qkq -", WHITE, -5},
        {"r2qk2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w kq -", WHITE, -21},
        // Seven threats on the lines through b7 (a6 counts twice): -(49 + 5); files a and b empty, c
        // without a neighbour: -4 - 8 - 16; not castled and not at home: -20.
        {"8/1k5p/2p5/8/8/8/4B3/Q5K1 w - -", BLACK, -102},
    };
    expectSafety(cases, sizeof cases / sizeof cases[0], 0);
}

TEST(KingSafety, CastledKingWithItsPawnsAtHome) {
    // Two escape squares (-1), then +10 for the king side and +4 for the g2 and h2 pawns.
    const SafetyCase cases[] = {{"r1q1k3/ppp5/8/8/8/8/5PPP/6K1 w - -", WHITE, 13}};
    expectSafety(cases, 1, 1);
}

TEST(KingSafety, LoneKingEndings) {
    const SafetyCase cases[] = {
        {"8/8/4k3/8/8/8/4P3/4K3 w - -", BLACK, 20000},  // a pawn cannot win against the lone king
        {"8/5k2/8/8/8/8/8/RK6 w - -", BLACK, -20000},
        // Bishop and knight: -200 with three escapes or more, +2 per step to the nearer corner of the
        // bishop's colour (the f1 bishop is light: a8 and h1), -10 on the edge.
        {"k7/8/8/8/8/8/8/4KBN1 w - -", BLACK, -210},
        {"7k/8/8/8/8/8/8/4KBN1 w - -", BLACK, -196},
        {"8/8/8/4k3/8/8/8/4KBN1 w - -", BLACK, -192},
        // Two knights: +400, or +388 with fewer than three escape squares (the c5 knight takes b7).
        {"k7/8/8/8/8/8/8/4K1NN w - -", BLACK, 400},
        {"k7/8/8/2N5/8/8/8/4K1N1 w - -", BLACK, 387},
    };
    expectSafety(cases, sizeof cases / sizeof cases[0], 0);
}

TEST(KingTerm, TableValueWeighedByPhaseThenSafety) {
    struct Case {
        const char* fen;
        int side;
        const char* sq;
        int32_t term;
    };
    const Case cases[] = {
        // W = 1, so k2 = 4 + 4 counts -8 after the table value 4 came out; safety -4.
        {START_FEN, WHITE, "e1", -16},
        // No pawns: W = 0 and the table value counts in full, so the term is the safety alone.
        {"7k/8/8/8/8/8/8/R3K3 w - -", WHITE, "e1", 0},
        // The open a8-h1 diagonal next to the king with a light enemy bishop and an enemy queen: -4.
        // W = 0.475: trunc(-7 - 7 * 0.475 + 7 * 0.525) = -6, and the safety -102 in both.
        {"8/1kp4p/8/8/8/8/4B3/Q5K1 w - -", BLACK, "b7", -112},
        {"8/1k5p/2p5/8/8/8/4B3/Q5K1 w - -", BLACK, "b7", -108},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        ColorPass pass = startPassAt(c.fen, c.side);
        addKingTerm(pass, squareOf(c.sq));
        EXPECT_EQ(pass.acc, c.term);
    }
}

}  // namespace

// In Chess960 the castling sides are those of the king's and the rooks' own start squares: the same
// terms as for a standard king on e1 with rooks on a1 and h1.
TEST(KingSafety, Chess960CastlingSidesAreTheRooksOwn) {
    setChess960Setups(1);
    int safety[4];
    const char* rights[4] = {"GAga", "Gga", "Aga", "ga"};
    for (int i = 0; i < 4; i++) {
        const std::string fen = std::string("rkq3r1/pppppppp/8/8/8/8/PPPPPPPP/RKQ3R1 w ") + rights[i] + " -";
        SCOPED_TRACE(fen);
        ASSERT_EQ(setupFromFen(fen.c_str()), 1);
        buildAttackMaps();
        safety[i] = kingSafety(WHITE);
    }
    setChess960Setups(0);
    setupStartPosition();
    EXPECT_EQ(safety[1], safety[0] - 2);
    EXPECT_EQ(safety[2], safety[0] - 4);
    EXPECT_EQ(safety[3], safety[0] - 20);
}
