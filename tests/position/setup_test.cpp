#include "position/setup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "position/make_move.h"
#include "position/position.h"
#include "search/clock.h"
#include "tests/position/square_of.h"

namespace {

class Setup : public ::testing::Test {
protected:
    void TearDown() override { searchPly = 0; }
};

// A game move as the driver records it.
void playGameMove(Move m) {
    searchPly = 0;
    makeMove(m);
    searchPly = 0;
    position.gamePly++;
    position.gameLength = position.gamePly;
}

TEST_F(Setup, StartPosition) {
    timeBudget = 1;
    budgetExtension = 2;
    ASSERT_EQ(setupFromFen(START_FEN), 1);
    const Position& p = position;
    EXPECT_EQ(p.side, WHITE);
    EXPECT_EQ(p.xside, BLACK);
    EXPECT_EQ(p.castling, 15);
    EXPECT_EQ(p.epSquare, 0);
    EXPECT_EQ(p.slotFirst[WHITE], 0);
    EXPECT_EQ(p.slotFirst[BLACK], 16);
    EXPECT_EQ(p.slotLast[WHITE], 15);
    EXPECT_EQ(p.slotLast[BLACK], 31);
    EXPECT_EQ(p.material[WHITE], 1004410);
    EXPECT_EQ(p.material[BLACK], 1004410);
    EXPECT_EQ(p.pieceCount[WHITE][PAWN], 8);
    EXPECT_EQ(p.pieceCount[BLACK][KNIGHT], 2);
    EXPECT_EQ(p.pawnsOnFile[BLACK][3], 1);
    EXPECT_EQ(p.kingSquare[WHITE], 60);
    EXPECT_EQ(p.kingSquare[BLACK], 4);
    EXPECT_EQ(countSquares(p.occupied[WHITE] | p.occupied[BLACK]), 32);
    EXPECT_EQ(p.pawns[WHITE], Bitboard{0xff} << 48);
    EXPECT_EQ(p.pieces[KING], squareBit(4) | squareBit(60));
    // Slots follow the order of the text: Black's a8..h7, White's a2..h1.
    for (int i = 0; i < 16; i++) {
        EXPECT_EQ(p.slotSquare[i], 48 + i);
        EXPECT_EQ(p.slotSquare[16 + i], i);
    }
    EXPECT_EQ(p.slotAt[squareOf("e1")], 12);
    EXPECT_EQ(p.slotAt[squareOf("e4")], -1);
    EXPECT_EQ(p.colorAt[squareOf("e4")], NO_COLOR);
    EXPECT_STREQ(p.setupText, START_FEN);
    EXPECT_EQ(timeBudget, 750);
    EXPECT_EQ(budgetExtension, 2250);
    EXPECT_EQ(positionIsConsistent(), 1);
}

TEST_F(Setup, AcceptedTexts) {
    struct Case {
        const char* fen;
        int side;
        int castling;
        int epSquare;
        int whiteKing;
        int blackKing;
    };
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/4K3", WHITE, 0, 0, 60, 4},
        {"4k3/8/8/8/8/8/8/4K3 b", BLACK, 0, 0, 60, 4},
        {"4k3/8/8/8/8/8/8/4K3 - KQ", WHITE, 3, 0, 60, 4},
        {"4k3/8/8/8/8/8/8/4K3 w Kk -", WHITE, 10, 0, 60, 4},
        {"4k3/8/8/8/8/8/8/4K3 w qkQqq -", WHITE, 13, 0, 60, 4},
        {"4k3/8/8/8/8/8/8/4K3 b - -", BLACK, 0, 0, 60, 4},
        {"4k3/p7/8/8/8/8/P7/4K3 w - -", WHITE, 0, 0, 60, 4},  // pawns on the rows next to their first
        {"4k3/8/8/4pP2/8/8/8/4K3 w - e6", WHITE, 0, squareOf("e6"), 60, 4},
        {"4k3/8/8/8/3Pp3/8/8/4K3 b - d3", BLACK, 0, squareOf("d3"), 60, 4},
        {"4k3/8/8/4pP2/8/8/8/4K3 w - e6junk 12 40", WHITE, 0, squareOf("e6"), 60, 4},
        {"   4k3/8/8/8/8/8/8/4K3 \n  b   KQkq  -  0 1\n", BLACK, 15, 0, 60, 4},
        // Row lengths are not checked: the square counter just runs on; "0" adds nothing, "9" nine.
        {"kK", WHITE, 0, 0, 1, 0},
        {"4k3/9/7/8/8/8/8/0004K3", WHITE, 0, 0, 60, 4},
        {"k/8/8/8/8/8/8/8/6K", WHITE, 0, 0, 63, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        ASSERT_EQ(setupFromFen(c.fen), 1);
        EXPECT_EQ(position.side, c.side);
        EXPECT_EQ(position.xside, c.side ^ 1);
        EXPECT_EQ(position.castling, c.castling);
        EXPECT_EQ(position.epSquare, c.epSquare);
        EXPECT_EQ(position.kingSquare[WHITE], c.whiteKing);
        EXPECT_EQ(position.kingSquare[BLACK], c.blackKing);
        EXPECT_STREQ(position.setupText, c.fen);
        EXPECT_EQ(positionIsConsistent(), 1);
    }
}

// Every rejected text leaves the whole record, game and history included, exactly as it was.
TEST_F(Setup, RejectedTextsRestoreTheRecordByteForByte) {
    const std::string tooLong = std::string(START_FEN) + std::string(250, ' ') + "0 1";
    const char* cases[] = {
        "",
        " \n ",
        "8/8/8/8/8/8/8/8 w - -",
        "4k3/8/8/8/8/8/8/3KK3 w - -",
        "4k3/8/8/8/8/8/8/8 w - -",
        "4k3/pppppppp/pppppppp/8/8/8/8/4K3 w - -",  // a 17th black piece
        "4k3/8/8/8/8/8/8/4K3x w - -",
        "4k3/8/8/8/8/8/8/4K2. w - -",
        "4k3/8/8/8/8/8/8/4K3N",  // a piece placed beyond h1
        "4k3/8/8/8/8/8/8/4K4",   // digits running past h1
        "4k3/8/8/8/8/8/8/4K3/99999999999999999n",
        "P3k3/8/8/8/8/8/8/4K3 w - -",  // pawns on their own promotion row
        "4k3/8/8/8/8/8/8/4K2P w - -",  // and on their own first row
        "p3k3/8/8/8/8/8/8/4K3 b - -",
        "p3k3/8/8/8/8/8/8/P3K3 w - -",
        "4k3/8/8/8/8/8/8/4K3\tw - -",   // a tab is no separator
        "4k3/8/8/8/8/8/8/4K3 w - -\r",  // nor a carriage return
        "4k3/8/8/8/8/8/8/p3K3 b - -",
        "4k3/8/8/8/8/8/8/4K3 W - -",
        "4k3/8/8/8/8/8/8/4K3 wb - -",
        "4k3/8/8/8/8/8/8/4K3 x - -",
        "4k3/8/8/8/8/8/8/4K3 w KX -",
        "4k3/8/8/8/8/8/8/4K3 w K- -",
        "4k3/8/8/4pP2/8/8/8/4K3 w - e3",    // wrong rank for White to move
        "4k3/8/8/8/3Pp3/8/8/4K3 b - d6",    // wrong rank for Black to move
        "4k3/8/8/5P2/8/8/8/4K3 w - e6",     // no black pawn on e5
        "4k3/8/8/4PP2/8/8/8/4K3 w - e6",    // a white pawn on e5
        "4k3/4n3/8/4pP2/8/8/8/4K3 w - e6",  // e7 not empty
        "4k3/8/4n3/4pP2/8/8/8/4K3 w - e6",  // e6 not empty
        "4k3/8/8/4pP2/8/8/8/4K3 w - e",
        "4k3/8/8/4pP2/8/8/8/4K3 w - e9",
        "4k3/8/8/4pP2/8/8/8/4K3 w - E6",
        tooLong.c_str(),
    };
    ASSERT_EQ(setupFromFen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq -"), 1);
    playGameMove(encodeMove(squareOf("a1"), squareOf("a5"), ROOK, 0));
    playGameMove(encodeMove(squareOf("h8"), squareOf("h4"), ROOK, 0));
    position.learnedThisGame = 1;
    position.resignWarnings = 2;
    timeBudget = 300;
    budgetExtension = 900;
    static Position before;
    memcpy(&before, &position, sizeof position);
    for (const char* fen : cases) {
        SCOPED_TRACE(fen);
        EXPECT_EQ(setupFromFen(fen), 0);
        EXPECT_EQ(memcmp(&before, &position, sizeof position), 0);
    }
    EXPECT_EQ(setupFromFen(nullptr), 0);
    EXPECT_EQ(memcmp(&before, &position, sizeof position), 0);
    EXPECT_EQ(timeBudget, 300);
    EXPECT_EQ(budgetExtension, 900);
}

TEST_F(Setup, LongestTextThatFitsIsAccepted) {
    std::string text = std::string(START_FEN) + " ";
    text += std::string(255 - text.size(), '1');
    ASSERT_EQ(text.size(), 255u);
    EXPECT_EQ(setupFromFen(text.c_str()), 1);
    EXPECT_STREQ(position.setupText, text.c_str());
    EXPECT_EQ(setupFromFen((text + " ").c_str()), 0);
}

TEST_F(Setup, SuccessStartsAFreshGame) {
    ASSERT_EQ(setupFromFen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq -"), 1);
    playGameMove(encodeMove(squareOf("e1"), squareOf("g1"), KING, MOVE_OO));
    position.learnedThisGame = 1;
    position.resignWarnings = 3;
    const char* withCounters = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
    ASSERT_EQ(setupFromFen(withCounters), 1);
    EXPECT_EQ(position.gamePly, 0);
    EXPECT_EQ(position.gameLength, 0);
    EXPECT_EQ(position.castled[WHITE], 0);
    EXPECT_EQ(position.learnedThisGame, 0);
    EXPECT_EQ(position.resignWarnings, 0);
    EXPECT_EQ(position.historyMove[0], 0u);
    EXPECT_EQ(position.historyUndo[0].castlingBefore, 0);
    // The same position as the start, but the text is kept as given.
    EXPECT_STREQ(position.setupText, withCounters);
    EXPECT_STRNE(position.setupText, START_FEN);
    HashKey key = position.key;
    setupStartPosition();
    EXPECT_EQ(position.key, key);
    EXPECT_STREQ(position.setupText, START_FEN);
}

// The game record and the history are cleared only once the text is accepted: a success leaves the same
// record, byte for byte, whatever game, search line and taken-back moves the record held before.
TEST_F(Setup, SuccessLeavesTheSameRecordWhateverCameBefore) {
    const char* fen = "r3k2r/8/8/3pP3/8/8/8/R3K2R w KQkq d6";
    ASSERT_EQ(setupFromFen(fen), 1);
    static Position fresh;
    memcpy(&fresh, &position, sizeof position);
    playGameMove(encodeMove(squareOf("e1"), squareOf("g1"), KING, MOVE_OO));
    playGameMove(encodeMove(squareOf("a8"), squareOf("a1"), ROOK, MOVE_CAPTURE));
    // A search line made and taken back leaves its moves and keys in the history entries above the game.
    const Move line[] = {encodeMove(squareOf("f1"), squareOf("f8"), ROOK, 0),
                         encodeMove(squareOf("e8"), squareOf("f8"), KING, MOVE_CAPTURE)};
    for (const Move m : line) makeMove(m);
    for (int i = 1; i >= 0; --i) unmakeMove(line[i]);
    position.learnedThisGame = 1;
    ASSERT_EQ(setupFromFen("4k3/8/8/8/8/8/8/4K3 w - -x"), 0);
    ASSERT_EQ(setupFromFen(fen), 1);
    EXPECT_EQ(memcmp(&fresh, &position, sizeof position), 0);
}

}  // namespace
