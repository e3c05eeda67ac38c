#pragma once

// Lifting a piece off the board and putting one on it, with every view of the position kept in step:
// shared by make/unmake and the set-up so that both update the record in exactly the same way.

#include "eval/pst.h"
#include "position/position.h"
#include "position/tables.h"

// Removes the piece of this colour and type from sq; its slot keeps square -1.
inline void removePiece(int color, int type, int sq) {
    Position& p = position;
    Bitboard bit = squareBit(sq);
    p.slotSquare[p.slotAt[sq]] = -1;
    p.board[sq] = EMPTY;
    p.colorAt[sq] = NO_COLOR;
    p.slotAt[sq] = -1;
    p.material[color] -= pieceValue[type];
    p.pieceCount[color][type]--;
    if (type == PAWN) {
        p.pawnsOnFile[color][squareFile(sq)]--;
        p.pawns[color] &= ~bit;
    }
    p.occupied[color] &= ~bit;
    p.pieces[type] &= ~bit;
    p.key ^= zobrist[color][type][sq];
    p.pstScore[color] -= pieceSquare[color][type][sq];
}

// Puts a piece of this colour and type, in slot, on the empty square sq.
inline void placePiece(int color, int type, int slot, int sq) {
    Position& p = position;
    Bitboard bit = squareBit(sq);
    p.board[sq] = type;
    p.colorAt[sq] = color;
    p.slotAt[sq] = slot;
    p.slotSquare[slot] = sq;
    p.material[color] += pieceValue[type];
    p.pieceCount[color][type]++;
    if (type == PAWN) {
        p.pawnsOnFile[color][squareFile(sq)]++;
        p.pawns[color] |= bit;
    }
    if (type == KING) p.kingSquare[color] = sq;
    p.occupied[color] |= bit;
    p.pieces[type] |= bit;
    p.key ^= zobrist[color][type][sq];
    p.pstScore[color] += pieceSquare[color][type][sq];
}

// Moves the piece of this colour and type, keeping its slot, from from to the empty square to: the same
// record as removePiece and then placePiece, without the counts that do not change.
inline void shiftPiece(int color, int type, int from, int to) {
    Position& p = position;
    const Bitboard bits = squareBit(from) | squareBit(to);
    const int slot = p.slotAt[from];
    p.board[from] = EMPTY;
    p.colorAt[from] = NO_COLOR;
    p.slotAt[from] = -1;
    p.board[to] = type;
    p.colorAt[to] = color;
    p.slotAt[to] = slot;
    p.slotSquare[slot] = to;
    if (type == PAWN) {
        p.pawnsOnFile[color][squareFile(from)]--;
        p.pawnsOnFile[color][squareFile(to)]++;
        p.pawns[color] ^= bits;
    }
    if (type == KING) p.kingSquare[color] = to;
    p.occupied[color] ^= bits;
    p.pieces[type] ^= bits;
    p.key ^= zobrist[color][type][from] ^ zobrist[color][type][to];
    p.pstScore[color] += pieceSquare[color][type][to] - pieceSquare[color][type][from];
}
