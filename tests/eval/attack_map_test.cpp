#include "eval/attack_map.h"

#include <gtest/gtest.h>

#include "position/setup.h"
#include "position/types.h"
#include "tests/position/square_of.h"

namespace {

TEST(AttackMap, EntriesCountAttackersAndFlagTheirTypes) {
    struct Case {
        const char* fen;
        int color;
        const char* sq;
        int32_t entry;
    };
    const Case cases[] = {
        {START_FEN, WHITE, "f3", 0x6003},  // pawns e2, g2 and the knight
        {START_FEN, WHITE, "d2", 0x3604},  // bishop, queen, king and knight
        {START_FEN, WHITE, "e1", 0x401},
        {START_FEN, WHITE, "b1", 0x801},
        {START_FEN, BLACK, "f6", 0x6003},
        // A queen in front of a rook: beyond the queen the rook adds its count but not its flag.
        {"4k3/8/8/8/8/Q7/8/R3K3 w - -", WHITE, "a2", 0xc02},
        {"4k3/8/8/8/8/Q7/8/R3K3 w - -", WHITE, "a3", 0x801},
        {"4k3/8/8/8/8/Q7/8/R3K3 w - -", WHITE, "a4", 0x402},
        {"4k3/8/8/8/8/Q7/8/R3K3 w - -", WHITE, "a8", 0x402},
        // The x-ray ends at the first piece beyond the front piece, which still counts it.
        {"4k3/8/n7/8/8/R7/8/R3K3 w - -", WHITE, "a6", 0x802},
        {"4k3/8/n7/8/8/R7/8/R3K3 w - -", WHITE, "a7", 0},
        // A queen behind a bishop x-rays along the diagonal; a bishop behind a rook, or a queen behind a
        // pawn, does not.
        {"4k3/8/8/8/8/8/1B6/Q3K3 w - -", WHITE, "c3", 0x1002},
        {"4k3/8/8/8/8/8/1R6/B3K3 w - -", WHITE, "c3", 0},
        {"4k3/8/8/8/8/8/1P6/Q3K3 w - -", WHITE, "c3", 0x4001},
        // Sixteen attackers: the count carries out of its field, which reads 0, and the entry is not 0.
        {"k7/8/2N1N3/1NQQQN2/2Q1Q2p/1NQQKN2/2N1N3/8 b - -", WHITE, "d4", 0x2610},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fen << " " << c.sq);
        ASSERT_EQ(setupFromFen(c.fen), 1);
        buildAttackMaps();
        EXPECT_EQ(attackMapEntry(c.color, squareOf(c.sq)), c.entry);
    }
}

TEST(AttackMap, StartPositionWhiteReachesNoFurtherThanItsThirdRank) {
    ASSERT_EQ(setupFromFen(START_FEN), 1);
    // The build keeps nothing of the last one.
    attackedSquares[WHITE] = ~Bitboard{0};
    for (Bitboard& set : attackedBy[WHITE]) set = ~Bitboard{0};
    attackSets[WHITE].count = 18;
    for (Bitboard& set : attackSets[WHITE].of) set = ~Bitboard{0};
    buildAttackMaps();
    for (int sq = 0; sq < 40; sq++) {
        SCOPED_TRACE(sq);
        EXPECT_EQ(attackMapEntry(WHITE, sq), 0);
        EXPECT_FALSE(isAttacked(WHITE, sq));
    }
}

// bitAt against the plain 64-bit shift, on every square, for sets whose halves differ (a 32-bit target
// reads the half that holds the square).
TEST(AttackMap, BitAtReadsEverySquareOfEitherHalf) {
    const Bitboard sets[] = {0,
                             ~Bitboard{0},
                             0x00000000ffffffffull,
                             0xffffffff00000000ull,
                             0x8000000180000001ull,
                             0x0123456789abcdefull};
    for (const Bitboard set : sets) {
        for (int sq = 0; sq < 64; sq++) {
            SCOPED_TRACE(testing::Message() << std::hex << set << " " << std::dec << sq);
            EXPECT_EQ(bitAt(set, sq), static_cast<int32_t>((set >> sq) & 1));
        }
    }
}

TEST(NullMoveGate, NeedsSlidersFreePawnsAndMaterialOnBothSides) {
    // On x87 the quotient 12 / 40 is formed in extended precision and lies above the double 0.3.
#if defined(__i386__)
    constexpr int GATE_AT_TWELVE = 1;
#else
    constexpr int GATE_AT_TWELVE = 0;
#endif
    struct Case {
        const char* fen;
        int gate;
    };
    const Case cases[] = {
        {START_FEN, 1},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/1N2K1N1 w kq -", 0},     // White has no slider
        {"rnbqkbnr/8/8/pppppppp/PPPPPPPP/8/8/RNBQKBNR w KQkq -", 0},  // every pawn blocked head to head
        {"rnbqkbnr/7p/8/pppp4/PPPP4/8/6PP/RNBQKBNR w - -", 1},        // three free pawns
        {"rnbqkbnr/8/8/pppp4/PPPP4/8/6PP/RNBQKBNR w - -", 0},         // two
        // c4 and d6 cover each other's front squares; with the black pawn on d7 both are free.
        {"rnbqkbnr/8/3p4/8/2P5/8/6PP/RNBQKBNR w - -", 0},
        {"rnbqkbnr/3p4/8/8/2P5/8/6PP/RNBQKBNR w - -", 1},
        // A pawn in front of its own pawn, or of an enemy piece, is not free; in front of its own piece
        // it is.
        {"rnbqkbnr/8/8/8/8/6P1/6P1/RNBQKBNR w - -", 0},
        {"rnbqkbnr/8/8/8/8/6N1/5PPP/RNBQKB1R w - -", 1},
        {"rnbqkbnr/8/8/8/8/6n1/5PPP/RNBQKB1R w - -", 0},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq -", GATE_AT_TWELVE},  // two rooks: r = 12
        {"r3k2r/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", GATE_AT_TWELVE},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/R3K1NR w KQkq -", 1},  // two rooks and a knight: r = 15
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        ASSERT_EQ(setupFromFen(c.fen), 1);
        EXPECT_EQ(computeNullMoveGate(), c.gate);
    }
}

}  // namespace
