/*
 * Checks two things about the global position: that its key follows from where the pieces stand,
 * whatever the side, castling and en passant fields of the FEN say, and that positionIsConsistent
 * notices when a stored view no longer fits the others. Positions are loaded from FEN or reached
 * with makeMove, and keys from different routes are then compared.
 */
#include "position/position.h"

#include <gtest/gtest.h>

#include <cstring>

#include "position/make_move.h"
#include "position/setup.h"
#include "tests/position/square_of.h"

namespace {

class PositionState : public ::testing::Test {
protected:
    void TearDown() override { searchPly = 0; }
};

HashKey keyOf(const char* fen) {
    EXPECT_EQ(setupFromFen(fen), 1) << fen;
    return position.key;
}

TEST_F(PositionState, KeyLeavesOutSideCastlingAndEnPassant) {
    HashKey key = keyOf("r3k2r/8/8/3pP3/8/8/8/R3K2R w KQkq d6");
    EXPECT_EQ(keyOf("r3k2r/8/8/3pP3/8/8/8/R3K2R w - -"), key);
    EXPECT_EQ(keyOf("r3k2r/8/8/3pP3/8/8/8/R3K2R b - -"), key);
    EXPECT_EQ(keyOf("r3k2r/8/8/3pP3/8/8/8/R3K2R b Kq"), key);
    EXPECT_NE(keyOf("r3k2r/8/8/3pP3/8/8/8/R3K1R1 w KQkq d6"), key);
}

TEST_F(PositionState, KeyIsTheSameAfterTransposedMoves) {
    auto m = [](const char* from, const char* to) {
        return encodeMove(squareOf(from), squareOf(to), KNIGHT, 0);
    };
    const Move first[] = {m("g1", "f3"), m("g8", "f6"), m("b1", "c3")};
    const Move second[] = {m("b1", "c3"), m("g8", "f6"), m("g1", "f3")};
    ASSERT_EQ(setupFromFen(START_FEN), 1);
    for (Move move : first) makeMove(move);
    HashKey key = position.key;
    // makeMove left searchPly at 3, and the second order has to start from ply 0 like the first.
    searchPly = 0;
    ASSERT_EQ(setupFromFen(START_FEN), 1);
    for (Move move : second) makeMove(move);
    EXPECT_EQ(position.key, key);
    EXPECT_EQ(keyOf("rnbqkb1r/pppppppp/5n2/8/8/2N2N2/PPPPPPPP/R1BQKB1R b KQkq -"), key);
}

// The consistency check must notice a single view that disagrees with the board.
TEST_F(PositionState, ConsistencyCheckFindsABrokenView) {
    struct Case {
        const char* name;
        void (*corrupt)(Position&);
    };
    // Each function changes one field and leaves the rest alone. slotSquare[3] = -1 makes the d2
    // pawn look captured while the board still shows it, and slotLast[WHITE] = 16 stretches
    // White's range into Black's first slot.
    const Case cases[] = {
        {"material", [](Position& p) { p.material[BLACK] += 1; }},
        {"pstScore", [](Position& p) { p.pstScore[WHITE] += 1; }},
        {"key", [](Position& p) { p.key ^= 1; }},
        {"pieceCount", [](Position& p) { p.pieceCount[WHITE][KNIGHT]++; }},
        {"pawnsOnFile", [](Position& p) { p.pawnsOnFile[WHITE][0]++; }},
        {"pawns", [](Position& p) { p.pawns[BLACK] |= squareBit(squareOf("e4")); }},
        {"occupied", [](Position& p) { p.occupied[WHITE] &= ~squareBit(squareOf("a1")); }},
        {"pieces", [](Position& p) { p.pieces[ROOK] |= squareBit(squareOf("d4")); }},
        {"slotSquare", [](Position& p) { p.slotSquare[3] = -1; }},
        {"slotAt", [](Position& p) { p.slotAt[squareOf("e4")] = 5; }},
        {"colorAt", [](Position& p) { p.colorAt[squareOf("e1")] = BLACK; }},
        {"kingSquare", [](Position& p) { p.kingSquare[BLACK] = squareOf("d8"); }},
        {"xside", [](Position& p) { p.xside = p.side; }},
        {"slotLast", [](Position& p) { p.slotLast[WHITE] = 16; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(setupFromFen(START_FEN), 1);
        // Without this, a 0 below could come from the setup instead of the corruption.
        ASSERT_EQ(positionIsConsistent(), 1);
        c.corrupt(position);
        EXPECT_EQ(positionIsConsistent(), 0);
    }
    // TearDown resets only searchPly, so the record broken by the last case is replaced here.
    ASSERT_EQ(setupFromFen(START_FEN), 1);
}

}  // namespace
