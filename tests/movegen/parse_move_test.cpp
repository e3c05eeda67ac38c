/*
 * Checks how parseMove turns a typed token into one of the legal moves of the current position. A
 * table pairs positions and tokens with the expected result and move word; two further tests cover
 * tokens refused before generation and a position whose legal list is empty. Each case sets up the
 * global position first, because parseMove reads it.
 */
#include <gtest/gtest.h>

#include "movegen/legal.h"
#include "position/position.h"
#include "position/setup.h"

namespace {

class ParseMoveTest : public ::testing::Test {
protected:
    // searchPly is a global that selects the move list in use, so a changed value would leak into
    // later tests.
    void TearDown() override { searchPly = 0; }
};

struct ParseCase {
    const char* fen;
    const char* token;
    int accepted;
    // Compared only when accepted is 1; rejected rows just hold 0.
    Move move;
};

constexpr const char* PROMOTION_FEN = "7k/4P3/8/8/8/8/8/K7 w - - 0 1";
constexpr const char* CASTLING_FEN = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
constexpr const char* BLACK_CASTLING_FEN = "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1";
constexpr const char* NO_RIGHTS_FEN = "r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1";
// Squares count from a8 = 0 along each rank, so e7 is 1 * 8 + 4 = 12.
constexpr int E7 = 12;
constexpr int E8 = 4;

// The literal words pin the encoding independently of encodeMove: 0x1d24 is piece 1 << 12, from 52
// << 6 (e2), to 36 (e4). A missing or unknown promotion letter gives a queen.
const ParseCase PARSE_CASES[] = {
    {PROMOTION_FEN, "e7e8", 1, encodeMove(E7, E8, QUEEN, MOVE_PROMOTION)},
    {PROMOTION_FEN, "e7e8n", 1, encodeMove(E7, E8, KNIGHT, MOVE_PROMOTION)},
    {PROMOTION_FEN, "e7e8R", 1, encodeMove(E7, E8, ROOK, MOVE_PROMOTION)},
    {PROMOTION_FEN, "e7e8b", 1, encodeMove(E7, E8, BISHOP, MOVE_PROMOTION)},
    {PROMOTION_FEN, "e7e8x", 1, encodeMove(E7, E8, QUEEN, MOVE_PROMOTION)},
    {START_FEN, "e2e4", 1, 0x1d24},
    {START_FEN, "e2e4!", 1, 0x1d24},
    {START_FEN, "e2e4+", 1, 0x1d24},
    {START_FEN, "g1f3", 1, 0x2fad},
    {START_FEN, "e2e5", 0, 0},
    {START_FEN, "E2E4", 0, 0},
    {START_FEN, "e7e5", 0, 0},
    {START_FEN, "o-o", 0, 0},
    {CASTLING_FEN, "o-o", 1, 0x08006f3e},
    {CASTLING_FEN, "e1g1", 1, 0x08006f3e},
    {CASTLING_FEN, "o-o-o", 1, encodeMove(SQ_E1, 58, KING, MOVE_OOO)},
    {CASTLING_FEN, "e1c1", 1, encodeMove(SQ_E1, 58, KING, MOVE_OOO)},
    {CASTLING_FEN, "O-O", 0, 0},
    {CASTLING_FEN, "0-0", 0, 0},
    {CASTLING_FEN, "O-O-O", 0, 0},
    {CASTLING_FEN, "0-0-0", 0, 0},
    {CASTLING_FEN, "o-o ", 0, 0},
    {BLACK_CASTLING_FEN, "o-o", 1, encodeMove(SQ_E8, 6, KING, MOVE_OO)},
    {BLACK_CASTLING_FEN, "o-o-o", 1, 0x10006102},
    {NO_RIGHTS_FEN, "o-o", 0, 0},
    {NO_RIGHTS_FEN, "e1g1", 0, 0},
    {NO_RIGHTS_FEN, "o-o-o", 0, 0},
};

TEST_F(ParseMoveTest, ParseMoveFindsTheLegalMoveOfAToken) {
    for (const ParseCase& c : PARSE_CASES) {
        SCOPED_TRACE(std::string(c.fen) + " / " + c.token);
        ASSERT_EQ(setupFromFen(c.fen), 1);
        // The marker shows that a rejected token leaves the output move untouched.
        Move m = 0xdeadbeef;
        EXPECT_EQ(parseMove(c.token, &m), c.accepted);
        EXPECT_EQ(m, c.accepted ? c.move : 0xdeadbeef);
        EXPECT_EQ(searchPly, 0);
    }
}

// Tokens too short for two squares, and other words, are rejected before any move is generated.
TEST_F(ParseMoveTest, ShortTokensAreRejectedWithoutGeneratingMoves) {
    const char* tokens[] = {"e2e", "e2", "o-", "O-O", "0-0", "", "oo"};
    for (const char* token : tokens) {
        SCOPED_TRACE(token);
        ASSERT_EQ(setupFromFen(START_FEN), 1);
        moveStart[1] = 7;  // what generating the start position's moves would overwrite with 20
        Move m = 0;
        EXPECT_EQ(parseMove(token, &m), 0);
        EXPECT_EQ(moveStart[1], 7);
    }
}

TEST_F(ParseMoveTest, NoMoveIsFoundWhenTheKingCanBeTaken) {
    // White to move can capture the black king: the legal list is empty.
    ASSERT_EQ(setupFromFen("4k2R/8/8/8/8/8/8/4K3 w - - 0 1"), 1);
    // e1e2 would otherwise be an ordinary king step, so the position causes the rejection, not the
    // token.
    Move m = 0;
    EXPECT_EQ(parseMove("e1e2", &m), 0);
}

}  // namespace
