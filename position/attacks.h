#pragma once

#include "position/position.h"
#include "position/sliders.h"
#include "position/tables.h"

// The sliding types as bits 1 << type: BISHOP, ROOK and QUEEN.
constexpr int SLIDER_TYPES = (1 << BISHOP) | (1 << ROOK) | (1 << QUEEN);

// 1 when a piece of this type and colour on from attacks to in the current position.
inline int pieceAttacksSquare(int type, int color, int from, int to) {
    const int index = attackIndex(from, to);
    if (!(attackMask[index] & (1 << type))) return 0;
    if ((1 << type) & SLIDER_TYPES) {
        // The mask says the two squares are aligned for this type: the ray is open when nothing stands
        // between.
        const Bitboard occupied = position.occupied[WHITE] | position.occupied[BLACK];
        return (squaresBetween(from, to) & occupied) == 0;
    }
    if (type == PAWN) {
        // The mask admits all four diagonal neighbours; a pawn attacks only forwards.
        return color == WHITE ? squareRow(from) > squareRow(to) : squareRow(from) < squareRow(to);
    }
    return 1;
}
// 1 when any live piece of the colour attacks the square.
int squareAttackedBy(int sq, int color);
// The pieces of the colour that attack sq when the squares of occupied are the occupied ones; the pieces
// themselves come from the position's bitboards.
Bitboard attackersOf(int sq, int color, Bitboard occupied);
// 1 when the king of the side to move is attacked.
int sideToMoveInCheck();

inline int squareDistance(int a, int b) {
    int dr = squareRow(a) - squareRow(b);
    int df = squareFile(a) - squareFile(b);
    if (dr < 0) dr = -dr;
    if (df < 0) df = -df;
    return dr > df ? dr : df;
}
