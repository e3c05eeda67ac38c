#include "position/attacks.h"

// Sliding types: BISHOP, ROOK and QUEEN.
constexpr int SLIDER_TYPES = (1 << BISHOP) | (1 << ROOK) | (1 << QUEEN);

int pieceAttacksSquare(int type, int color, int from, int to) {
    int index = attackIndex(from, to);
    if (!(attackMask[index] & (1 << type))) return 0;
    if ((1 << type) & SLIDER_TYPES) {
        int step = attackStep[index];
        int origin = to0x88(from);
        for (int x = to0x88(to) + step;; x += step) {
            if (!isOnBoard0x88(x)) return 0;
            if (x == origin) return 1;
            if (position.colorAt[from0x88(x)] != NO_COLOR) return 0;
        }
    }
    if (type == PAWN) {
        // The mask admits all four diagonal neighbours; a pawn attacks only forwards.
        return color == WHITE ? squareRow(from) > squareRow(to) : squareRow(from) < squareRow(to);
    }
    return 1;
}

int squareAttackedBy(int sq, int color) {
    const Position& p = position;
    for (int slot = p.slotFirst[color]; slot <= p.slotLast[color]; slot++) {
        int from = p.slotSquare[slot];
        if (from == -1) continue;
        if (pieceAttacksSquare(p.board[from], color, from, sq)) return 1;
    }
    return 0;
}

int sideToMoveInCheck() { return squareAttackedBy(position.kingSquare[position.side], position.xside); }
