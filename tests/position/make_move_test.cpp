/*
 * Checks that makeMove updates the views kept in the global position, such as board, slots,
 * counts, key and castling rights, and that unmakeMove takes the update back. The usual path is to
 * load a FEN, copy the record into before, make the move, look at single fields and at
 * positionIsConsistent, unmake, and compare the whole record byte for byte. The first move after a
 * setup uses history entry 0, which relies on searchPly being 0 at that point.
 */
#include "position/make_move.h"

#include <gtest/gtest.h>

#include <cstring>

#include "movegen/moves.h"
#include "position/position.h"
#include "position/setup.h"
#include "position/tables.h"
#include "tests/position/square_of.h"

namespace {

class MakeMove : public ::testing::Test {
protected:
    // An ASSERT that fails between make and unmake ends the test with searchPly still raised, and
    // the next test counts on 0.
    void TearDown() override { searchPly = 0; }
};

// before is the record as set up. after is a scratch copy in which the fields that may differ are
// patched, so a comparison leaves the live position untouched.
Position before;
Position after;

// Unmake must give back the record as it was, except the move and key that make left in entry h.
void expectRestoredExceptHistoryEntry(int h) {
    // memcpy takes padding bytes along, which plain assignment need not do, so the memcmp below
    // cannot fail on them.
    memcpy(&after, &position, sizeof position);
    // The undo part of entry h is not patched, so unmake must have put that back as well.
    after.historyMove[h] = before.historyMove[h];
    after.historyKey[h] = before.historyKey[h];
    EXPECT_EQ(memcmp(&before, &after, sizeof position), 0);
}

// For a promotion, piece is what the pawn turns into, not the pawn. Flags are not worked out from
// the board, so the caller has to mark a capture, castling, en passant or promotion.
Move moveOf(const char* from, const char* to, int piece, Move flags = 0) {
    return encodeMove(squareOf(from), squareOf(to), piece, flags);
}

TEST_F(MakeMove, QuietPawnMoveWritesTheHistoryEntry) {
    ASSERT_EQ(setupFromFen(START_FEN), 1);
    memcpy(&before, &position, sizeof position);
    Move m = moveOf("e2", "e4", PAWN);
    // The target square is in the low 6 bits, the origin in the next 6 and the piece above them: 1
    // * 4096 + 52 * 64 + 36 = 0x1d24 for a pawn from e2 (52) to e4 (36).
    ASSERT_EQ(m, 0x1d24u);
    makeMove(m);
    EXPECT_EQ(searchPly, 1);
    EXPECT_EQ(position.side, BLACK);
    EXPECT_EQ(position.xside, WHITE);
    EXPECT_EQ(position.historyMove[0], m);
    EXPECT_EQ(position.historyKey[0], position.key);
    EXPECT_EQ(position.key,
              before.key ^ zobrist[WHITE][PAWN][squareOf("e2")] ^ zobrist[WHITE][PAWN][squareOf("e4")]);
    EXPECT_EQ(position.historyUndo[0].castlingBefore, 15);
    // Without a capture these three fields are 0. As 0 is also the number of a8, capturedSquare
    // alone cannot tell whether something was taken.
    EXPECT_EQ(position.historyUndo[0].capturedSquare, 0);
    EXPECT_EQ(position.historyUndo[0].capturedPiece, 0);
    EXPECT_EQ(position.historyUndo[0].capturedSlot, 0);
    EXPECT_EQ(position.board[squareOf("e4")], PAWN);
    // Slots are dealt in FEN order, so White's pawns have 0 to 7 from a2 to h2, and the e-pawn
    // takes its 4 along.
    EXPECT_EQ(position.slotAt[squareOf("e4")], 4);
    EXPECT_EQ(position.slotSquare[4], squareOf("e4"));
    EXPECT_EQ(position.pawnsOnFile[WHITE][4], 1);
    EXPECT_EQ(position.castling, 15);
    EXPECT_EQ(positionIsConsistent(), 1);
    unmakeMove(m);
    EXPECT_EQ(searchPly, 0);
    EXPECT_EQ(position.historyMove[0], m);
    EXPECT_EQ(position.historyUndo[0].castlingBefore, 0);
    expectRestoredExceptHistoryEntry(0);
}

TEST_F(MakeMove, CastlingMovesTheRookInItsSlot) {
    struct Case {
        const char* fen;
        Move move;
        const char* kingTo;
        const char* rookFrom;
        const char* rookTo;
        int castlingAfter;
    };
    // The raw numbers use the same packing with a castling flag on top: 0x6f3e is 6 * 4096 + 60 *
    // 64 + 62, the king from e1 to g1. The side that castles loses both its rights, and the other
    // side keeps what it had.
    const Case cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", 0x8006f3e, "g1", "h1", "f1", CASTLE_BQ | CASTLE_BK},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", moveOf("e1", "c1", KING, MOVE_OOO), "c1", "a1", "d1",
         CASTLE_BQ | CASTLE_BK},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", 0x10006102, "c8", "a8", "d8", CASTLE_WQ | CASTLE_WK},
        {"r3k2r/8/8/8/8/8/8/R3K2R b Kk -", moveOf("e8", "g8", KING, MOVE_OO), "g8", "h8", "f8", CASTLE_WK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        ASSERT_EQ(setupFromFen(c.fen), 1);
        memcpy(&before, &position, sizeof position);
        int color = position.side;
        // Both slots are read before the move, because makeMove rewrites slotAt.
        int rookSlot = position.slotAt[squareOf(c.rookFrom)];
        int kingSlot = position.slotAt[moveFrom(c.move)];
        makeMove(c.move);
        EXPECT_EQ(position.kingSquare[color], squareOf(c.kingTo));
        EXPECT_EQ(position.slotAt[squareOf(c.kingTo)], kingSlot);
        EXPECT_EQ(position.board[squareOf(c.rookTo)], ROOK);
        EXPECT_EQ(position.colorAt[squareOf(c.rookTo)], color);
        EXPECT_EQ(position.slotAt[squareOf(c.rookTo)], rookSlot);
        EXPECT_EQ(position.slotSquare[rookSlot], squareOf(c.rookTo));
        EXPECT_EQ(position.board[squareOf(c.rookFrom)], EMPTY);
        EXPECT_EQ(position.castled[color], 1);
        EXPECT_EQ(position.castled[color ^ 1], 0);
        EXPECT_EQ(position.castling, c.castlingAfter);
        EXPECT_EQ(position.material[color], before.material[color]);
        EXPECT_EQ(positionIsConsistent(), 1);
        unmakeMove(c.move);
        expectRestoredExceptHistoryEntry(0);
    }
}

TEST_F(MakeMove, CastlingRightsFollowKingsAndRooks) {
    struct Case {
        const char* fen;
        Move move;
        int castlingAfter;
    };
    // The rights are bits: 1 and 2 for White's queen side and king side, 4 and 8 for Black's. From
    // 15, a1 takes a8 drops 1 and 4 and leaves 10; a king move drops both bits of its side, so e1
    // to e2 leaves 12.
    const Case cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", moveOf("a8", "a5", ROOK), 11},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", moveOf("h8", "h2", ROOK), 7},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", moveOf("a1", "a8", ROOK, MOVE_CAPTURE), 10},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", moveOf("h1", "h8", ROOK, MOVE_CAPTURE), 5},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", moveOf("e1", "e2", KING), 12},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", moveOf("e8", "d8", KING), 3},
        {"r3k2r/1b6/8/8/8/8/8/R3K2R b KQkq -", moveOf("b7", "h1", BISHOP, MOVE_CAPTURE), 13},
        {"r3k2r/8/8/8/8/8/8/R3K1NR b KQkq -", moveOf("h8", "h1", ROOK, MOVE_CAPTURE), 5},
        // Only a rook taken on its own corner costs a right.
        {"r3k2r/8/8/8/8/8/R7/4K1N1 b KQkq -", moveOf("a8", "a2", ROOK, MOVE_CAPTURE), 11},
        {"r3k2r/1b6/8/8/8/8/8/R3K2N b KQkq -", moveOf("b7", "h1", BISHOP, MOVE_CAPTURE), 15},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", moveOf("a1", "b1", ROOK), 14},
        {"r3k2r/8/8/8/8/8/8/1R2K2R w KQkq -", moveOf("b1", "a1", ROOK), 15},
        // A rook of the other colour on a corner carries no right, taken or moving.
        {"r3k2r/8/8/8/8/8/R7/r3K2R w KQkq -", moveOf("a2", "a1", ROOK, MOVE_CAPTURE), 15},
        {"R3k2r/8/8/8/8/8/8/r3K2R b KQkq -", moveOf("a1", "a5", ROOK), 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        ASSERT_EQ(setupFromFen(c.fen), 1);
        memcpy(&before, &position, sizeof position);
        makeMove(c.move);
        EXPECT_EQ(position.castling, c.castlingAfter);
        // The entry keeps the whole earlier mask, since a rook back on its corner does not show
        // whether it had moved before. It is 15 even where the FEN has no rook on a corner,
        // because setup takes the rights as written.
        EXPECT_EQ(position.historyUndo[0].castlingBefore, 15);
        EXPECT_EQ(positionIsConsistent(), 1);
        unmakeMove(c.move);
        expectRestoredExceptHistoryEntry(0);
    }
}

TEST_F(MakeMove, CaptureKeepsTheVictimsSlot) {
    ASSERT_EQ(setupFromFen("4k3/8/8/3q4/5N2/8/8/4K3 w - -"), 1);
    memcpy(&before, &position, sizeof position);
    int victimSlot = position.slotAt[squareOf("d5")];
    ASSERT_EQ(victimSlot, 17);
    Move m = moveOf("f4", "d5", KNIGHT, MOVE_CAPTURE);
    makeMove(m);
    EXPECT_EQ(position.slotSquare[victimSlot], -1);
    // slotLast is not lowered although its slot is now dead, so loops over the range have to skip
    // -1. The queen can then come back under the same number.
    EXPECT_EQ(position.slotLast[BLACK], 17);
    EXPECT_EQ(position.slotAt[squareOf("d5")], 0);
    EXPECT_EQ(position.material[BLACK], 1000000);
    EXPECT_EQ(position.pieceCount[BLACK][QUEEN], 0);
    EXPECT_EQ(position.pieces[QUEEN], 0u);
    EXPECT_EQ(position.historyUndo[0].capturedSquare, squareOf("d5"));
    EXPECT_EQ(position.historyUndo[0].capturedPiece, QUEEN);
    EXPECT_EQ(position.historyUndo[0].capturedSlot, victimSlot);
    EXPECT_EQ(positionIsConsistent(), 1);
    unmakeMove(m);
    EXPECT_EQ(position.slotSquare[victimSlot], squareOf("d5"));
    expectRestoredExceptHistoryEntry(0);
}

TEST_F(MakeMove, EnPassantRemovesThePawnBehindTheTarget) {
    struct Case {
        const char* fen;
        Move move;
        const char* victim;
    };
    const Case cases[] = {
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6", 0x60001713, "d5"},
        {"4k3/8/8/8/3Pp3/8/8/4K3 b - d3", moveOf("e4", "d3", PAWN, MOVE_EP | MOVE_CAPTURE), "d4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        ASSERT_EQ(setupFromFen(c.fen), 1);
        memcpy(&before, &position, sizeof position);
        int color = position.side;
        // The pawn taken is one row behind the target: d5 (27) for White's move to d6 (19), d4
        // (35) for Black's move to d3 (43). Its slot has to be looked up there, before the move
        // clears it.
        int victimSlot = position.slotAt[squareOf(c.victim)];
        makeMove(c.move);
        EXPECT_EQ(position.board[squareOf(c.victim)], EMPTY);
        EXPECT_EQ(position.board[moveTo(c.move)], PAWN);
        EXPECT_EQ(position.colorAt[moveTo(c.move)], color);
        EXPECT_EQ(position.pieceCount[color ^ 1][PAWN], 0);
        // File 3 is the d-file: the victim leaves it and the capturing pawn enters it from file 4.
        EXPECT_EQ(position.pawnsOnFile[color ^ 1][3], 0);
        EXPECT_EQ(position.pawnsOnFile[color][3], 1);
        EXPECT_EQ(position.pawnsOnFile[color][4], 0);
        EXPECT_EQ(position.historyUndo[0].capturedSquare, squareOf(c.victim));
        EXPECT_EQ(position.historyUndo[0].capturedPiece, PAWN);
        EXPECT_EQ(position.historyUndo[0].capturedSlot, victimSlot);
        EXPECT_EQ(positionIsConsistent(), 1);
        unmakeMove(c.move);
        expectRestoredExceptHistoryEntry(0);
    }
}

TEST_F(MakeMove, PromotionCaptureKeepsThePawnsSlot) {
    ASSERT_EQ(setupFromFen("r3k3/1P6/8/8/8/8/8/4K3 w q -"), 1);
    memcpy(&before, &position, sizeof position);
    Move m = moveOf("b7", "a8", QUEEN, MOVE_PROMOTION | MOVE_CAPTURE);
    // The piece field holds QUEEN, with b7 = 9 and a8 = 0: 5 * 4096 + 9 * 64 + 0 = 0x5240. The
    // promotion flag is what tells unmakeMove that a pawn goes back to b7.
    ASSERT_EQ(m, 0xc0005240u);
    makeMove(m);
    EXPECT_EQ(position.board[squareOf("b7")], EMPTY);
    EXPECT_EQ(position.board[squareOf("a8")], QUEEN);
    EXPECT_EQ(position.colorAt[squareOf("a8")], WHITE);
    EXPECT_EQ(position.slotAt[squareOf("a8")], 0);
    EXPECT_EQ(position.slotSquare[0], squareOf("a8"));
    EXPECT_EQ(position.slotSquare[16], -1);
    EXPECT_EQ(position.pieceCount[WHITE][PAWN], 0);
    EXPECT_EQ(position.pieceCount[WHITE][QUEEN], 1);
    EXPECT_EQ(position.pawns[WHITE], 0u);
    EXPECT_EQ(position.material[WHITE], 1000000 + 1110);
    EXPECT_EQ(position.material[BLACK], 1000000);
    EXPECT_EQ(position.castling, 0);
    EXPECT_EQ(position.historyUndo[0].capturedPiece, ROOK);
    EXPECT_EQ(position.historyUndo[0].capturedSlot, 16);
    EXPECT_EQ(positionIsConsistent(), 1);
    unmakeMove(m);
    EXPECT_EQ(position.board[squareOf("b7")], PAWN);
    EXPECT_EQ(position.slotAt[squareOf("b7")], 0);
    EXPECT_EQ(position.board[squareOf("a8")], ROOK);
    EXPECT_EQ(position.slotAt[squareOf("a8")], 16);
    expectRestoredExceptHistoryEntry(0);
}

TEST_F(MakeMove, QuietPromotion) {
    ASSERT_EQ(setupFromFen("4k3/8/8/8/8/8/6p1/4K3 b - -"), 1);
    memcpy(&before, &position, sizeof position);
    Move m = moveOf("g2", "g1", KNIGHT, MOVE_PROMOTION);
    makeMove(m);
    EXPECT_EQ(position.board[squareOf("g1")], KNIGHT);
    EXPECT_EQ(position.pieceCount[BLACK][KNIGHT], 1);
    EXPECT_EQ(position.pawnsOnFile[BLACK][6], 0);
    // The knight's 350 replaces the pawn's value, so nothing of the pawn may stay in the sum.
    EXPECT_EQ(position.material[BLACK], 1000000 + 350);
    EXPECT_EQ(position.historyUndo[0].capturedSquare, 0);
    EXPECT_EQ(positionIsConsistent(), 1);
    unmakeMove(m);
    expectRestoredExceptHistoryEntry(0);
}

TEST_F(MakeMove, NullMoveChangesOnlyKeySideAndHistory) {
    ASSERT_EQ(setupFromFen("r3k2r/8/8/3pP3/8/8/8/R3K2R w KQkq d6"), 1);
    memcpy(&before, &position, sizeof position);
    makeMove(0);
    EXPECT_EQ(searchPly, 1);
    // A null move marks the key with the number of a white pawn on square 0. That is a8, where
    // setup lets no pawn stand, so no placed pawn shares it. Both sides use the same number, so a
    // second null move cancels the first.
    EXPECT_EQ(position.key, before.key ^ zobrist[WHITE][PAWN][0]);
    EXPECT_EQ(position.historyMove[0], 0u);
    EXPECT_EQ(position.historyKey[0], position.key);
    memcpy(&after, &position, sizeof position);
    // Only these four fields are patched. The en passant square, the castling rights and the undo
    // entry must be untouched, and historyMove[0] was 0 already.
    after.key = before.key;
    after.side = before.side;
    after.xside = before.xside;
    after.historyKey[0] = before.historyKey[0];
    EXPECT_EQ(memcmp(&before, &after, sizeof position), 0);

    makeMove(0);
    EXPECT_EQ(position.key, before.key);
    EXPECT_EQ(position.side, WHITE);
    EXPECT_EQ(position.historyKey[1], before.key);
    unmakeMove(0);
    unmakeMove(0);
    EXPECT_EQ(searchPly, 0);
    memcpy(&after, &position, sizeof position);
    for (int h = 0; h < 2; h++) {
        after.historyMove[h] = before.historyMove[h];
        after.historyKey[h] = before.historyKey[h];
    }
    EXPECT_EQ(memcmp(&before, &after, sizeof position), 0);
}

TEST_F(MakeMove, LineOfMovesUnwindsInOrder) {
    ASSERT_EQ(setupFromFen("r3k2r/ppp1qppp/2n5/3pP3/8/2N5/PPP2PPP/R3K2R w KQkq d6"), 1);
    memcpy(&before, &position, sizeof position);
    // The null move lets Black pass, so that White's knight can move right after castling. The
    // last move takes the rook that castling put on d1, so unwinding has to bring it back there
    // before it returns to a1.
    const Move line[] = {
        moveOf("e5", "d6", PAWN, MOVE_EP | MOVE_CAPTURE),
        moveOf("e7", "d6", QUEEN, MOVE_CAPTURE),
        moveOf("e1", "c1", KING, MOVE_OOO),
        0,
        moveOf("c3", "d5", KNIGHT),
        moveOf("e8", "g8", KING, MOVE_OO),
        moveOf("d5", "c7", KNIGHT, MOVE_CAPTURE),
        moveOf("d6", "d1", QUEEN, MOVE_CAPTURE),
    };
    for (Move m : line) {
        makeMove(m);
        ASSERT_EQ(positionIsConsistent(), 1) << std::hex << m;
    }
    EXPECT_EQ(position.castled[WHITE], 1);
    EXPECT_EQ(position.castled[BLACK], 1);
    EXPECT_EQ(position.castling, 0);
    // Each unmake works on the latest ply's undo entry, so the line has to be taken back from its
    // end.
    for (int i = 7; i >= 0; i--) unmakeMove(line[i]);
    memcpy(&after, &position, sizeof position);
    for (int h = 0; h < 8; h++) {
        after.historyMove[h] = before.historyMove[h];
        after.historyKey[h] = before.historyKey[h];
    }
    EXPECT_EQ(memcmp(&before, &after, sizeof position), 0);
}

// Every pseudo-legal move of the position and of each position after it, legal or not, is made and taken
// back; each unmake must give back the record it found.
TEST_F(MakeMove, EveryGeneratedMoveRoundTrips) {
    const char* fens[] = {
        START_FEN,
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq -",
        "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ -",
        "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6",
        "r3k2r/8/8/8/3pPp2/8/8/R3K2R b KQkq e3",
    };
    // Each of the two levels needs its own snapshot, since a reply is compared with the position
    // after the first move and not with the root.
    static Position atRoot;
    static Position atChild;
    for (const char* fen : fens) {
        SCOPED_TRACE(fen);
        ASSERT_EQ(setupFromFen(fen), 1);
        ASSERT_EQ(generateMoves(), 1);
        memcpy(&atRoot, &position, sizeof position);
        // The moves of ply p lie from moveStart[p] up to moveStart[p + 1]. Replies are generated
        // at ply 1 and land behind the root moves, which leaves this range intact while it is
        // walked.
        for (int i = moveStart[0]; i < moveStart[1]; i++) {
            Move m = moveList[i];
            SCOPED_TRACE(m);
            makeMove(m);
            ASSERT_EQ(positionIsConsistent(), 1);
            if (generateMoves()) {
                memcpy(&atChild, &position, sizeof position);
                for (int j = moveStart[1]; j < moveStart[2]; j++) {
                    makeMove(moveList[j]);
                    ASSERT_EQ(positionIsConsistent(), 1) << moveList[j];
                    unmakeMove(moveList[j]);
                    memcpy(&after, &position, sizeof position);
                    // The reply is the second move from the root, so it wrote entry 1.
                    after.historyMove[1] = atChild.historyMove[1];
                    after.historyKey[1] = atChild.historyKey[1];
                    ASSERT_EQ(memcmp(&atChild, &after, sizeof position), 0) << moveList[j];
                }
            }
            unmakeMove(m);
            memcpy(&after, &position, sizeof position);
            // The entries of the move and of the replies keep their moves and keys.
            for (int h = 0; h < 2; h++) {
                after.historyMove[h] = atRoot.historyMove[h];
                after.historyKey[h] = atRoot.historyKey[h];
            }
            // This is an ASSERT because a record that was not restored would spoil the moves tried
            // after it.
            ASSERT_EQ(memcmp(&atRoot, &after, sizeof position), 0);
        }
    }
}

}  // namespace
