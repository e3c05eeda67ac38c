#include "position/make_move.h"

#include <cassert>

#include "eval/pst.h"
#include "position/piece_placement.h"
#include "position/position.h"
#include "position/tables.h"

// The rights a colour keeps while its king stays home, cleared together by any king move.
static constexpr int32_t CASTLE_RIGHTS_OF[2] = {CASTLE_WQ | CASTLE_WK, CASTLE_BQ | CASTLE_BK};
// Captured pawn square relative to the en-passant target, by the capturing colour.
static constexpr int EP_VICTIM_OFFSET[2] = {8, -8};

// Clears the rights of mask, and their share of the key (nothing in standard chess). Most moves clear
// none: then nothing is written.
static inline void clearRights(int32_t mask) {
    Position& p = position;
    const int32_t lost = p.castling & mask;
    if (lost) [[unlikely]] {
        p.castling ^= lost;
        p.key ^= p.castlingKey[lost];
    }
}

// The squares of a Chess960 castling by colour: the king's and the rook's destinations on its first row.
static int castlingKingTarget(int color, Move m) {
    return (color == WHITE ? SQ_A1 : SQ_A8) + (m & MOVE_OO ? 6 : 2);
}
static int castlingRookTarget(int color, Move m) {
    return (color == WHITE ? SQ_A1 : SQ_A8) + (m & MOVE_OO ? 5 : 3);
}

// A Chess960 castling, the king on from taking its own rook on rookFrom: both pieces are lifted before
// either is put down, since each may land on the other's square or stay where it is. Slots are kept.
static void shiftCastlingPieces(int color, int kingFrom, int rookFrom, int kingTo, int rookTo) {
    Position& p = position;
    const int kingSlot = p.slotAt[kingFrom];
    const int rookSlot = p.slotAt[rookFrom];
    removePiece(color, KING, kingFrom);
    removePiece(color, ROOK, rookFrom);
    placePiece(color, KING, kingSlot, kingTo);
    placePiece(color, ROOK, rookSlot, rookTo);
}

// Promotions and castlings, made apart from the usual moves: they are rare, and their extra pieces would
// crowd the registers of the usual path. A promotion moves a pawn (which carries no right), a castling the
// king.
[[gnu::noinline]] static void makePromotionOrCastling(Move m, int color, int from, int to) {
    Position& p = position;
    if (m & MOVE_PROMOTION) {
        const int slot = p.slotAt[from];
        removePiece(color, PAWN, from);
        placePiece(color, movePiece(m), slot, to);
        return;
    }
    if (p.chess960) {
        shiftCastlingPieces(color, from, to, castlingKingTarget(color, m), castlingRookTarget(color, m));
        p.castled[color]++;
        clearRights(CASTLE_RIGHTS_OF[color]);
        return;
    }
    shiftPiece(color, KING, from, to);
    p.castled[color]++;
    if (m & MOVE_OO)
        shiftPiece(color, ROOK, from + 3, from + 1);
    else
        shiftPiece(color, ROOK, from - 4, from - 1);
    p.castling &= ~CASTLE_RIGHTS_OF[color];
}

[[gnu::noinline]] static void unmakePromotionOrCastling(Move m, int color, int from, int to) {
    Position& p = position;
    if (m & MOVE_PROMOTION) {
        const int slot = p.slotAt[to];
        removePiece(color, movePiece(m), to);
        placePiece(color, PAWN, slot, from);
        return;
    }
    if (p.chess960) {
        shiftCastlingPieces(color, castlingKingTarget(color, m), castlingRookTarget(color, m), from, to);
        p.castled[color]--;
        return;
    }
    shiftPiece(color, KING, to, from);
    p.castled[color]--;
    if (m & MOVE_OO)
        shiftPiece(color, ROOK, from + 1, from + 3);
    else
        shiftPiece(color, ROOK, from - 1, from - 4);
}

void makeMove(Move m) {
    Position& p = position;
    int h = historyIndex();
    assert(h < HISTORY_SIZE);
    if (m == 0) {
        // A pass toggles a key no real position has, so a null-move line never meets the line without it.
        p.key ^= zobrist[WHITE][PAWN][0];
    } else {
        const int color = p.side;
        const int from = moveFrom(m);
        const int to = moveTo(m);
        UndoRecord& undo = p.historyUndo[h];
        undo.castlingBefore = p.castling;

        if (m & MOVE_CAPTURE) {
            int capturedSquare = (m & MOVE_EP) ? to + EP_VICTIM_OFFSET[color] : to;
            undo.capturedSquare = capturedSquare;
            undo.capturedPiece = p.board[capturedSquare];
            undo.capturedSlot = p.slotAt[capturedSquare];
            // Only the owner's rook on its own corner carries a right.
            if (undo.capturedPiece == ROOK)
                clearRights(p.castlingRightOf[capturedSquare] & CASTLE_RIGHTS_OF[color ^ 1]);
            removePiece(color ^ 1, undo.capturedPiece, capturedSquare);
        }
        if (m & (MOVE_PROMOTION | MOVE_CASTLING)) {
            makePromotionOrCastling(m, color, from, to);
        } else {
            const int moved = movePiece(m);
            shiftPiece(color, moved, from, to);
            if (moved == KING) {
                clearRights(CASTLE_RIGHTS_OF[color]);
            } else if (moved == ROOK) {
                clearRights(p.castlingRightOf[from] & CASTLE_RIGHTS_OF[color]);
            }
        }
    }
    p.historyMove[h] = m;
    p.historyKey[h] = p.key;
    searchPly++;
    p.side ^= 1;
    p.xside ^= 1;
    assert(positionIsConsistent());
}

void unmakeMove(Move m) {
    Position& p = position;
    p.side ^= 1;
    p.xside ^= 1;
    searchPly--;
    // The driver takes a game move back with searchPly at 0, so searchPly may dip to -1 here.
    assert(historyIndex() >= 0 && p.historyMove[historyIndex()] == m);
    if (m == 0) {
        p.key ^= zobrist[WHITE][PAWN][0];
    } else {
        const int color = p.side;
        const int from = moveFrom(m);
        const int to = moveTo(m);
        UndoRecord& undo = p.historyUndo[historyIndex()];
        // Few moves changed the rights; the key holds them only in Chess960.
        const int32_t lost = p.castling ^ undo.castlingBefore;
        if (lost) [[unlikely]] {
            p.key ^= p.castlingKey[lost];
            p.castling = undo.castlingBefore;
        }

        if (m & (MOVE_PROMOTION | MOVE_CASTLING))
            unmakePromotionOrCastling(m, color, from, to);
        else
            shiftPiece(color, movePiece(m), to, from);
        if (m & MOVE_CAPTURE)
            placePiece(color ^ 1, undo.capturedPiece, undo.capturedSlot, undo.capturedSquare);
        undo = UndoRecord{0, 0, 0, 0};
    }
    assert(positionIsConsistent());
}
