#include "position/attacks.h"

#include "position/sliders.h"

// Sliding types: BISHOP, ROOK and QUEEN.
constexpr int SLIDER_TYPES = (1 << BISHOP) | (1 << ROOK) | (1 << QUEEN);

int pieceAttacksSquare(int type, int color, int from, int to) {
    int index = attackIndex(from, to);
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

Bitboard attackersOf(int sq, int color, Bitboard occupied) {
    const Position& p = position;
    const Bitboard own = p.occupied[color];
    const Bitboard diagonal = (p.pieces[BISHOP] | p.pieces[QUEEN]) & own;
    const Bitboard straight = (p.pieces[ROOK] | p.pieces[QUEEN]) & own;
    // A pawn of the colour attacks sq from the squares a pawn of the other colour on sq would attack.
    Bitboard attackers = (pawnAttacks(color ^ 1, sq) & p.pawns[color]) |
                         (knightAttacks(sq) & p.pieces[KNIGHT] & own) |
                         (kingAttacks(sq) & p.pieces[KING] & own);
    if (diagonal) attackers |= bishopAttacks(sq, occupied) & diagonal;
    if (straight) attackers |= rookAttacks(sq, occupied) & straight;
    return attackers;
}

int squareAttackedBy(int sq, int color) {
    const Position& p = position;
    return attackersOf(sq, color, p.occupied[WHITE] | p.occupied[BLACK]) != 0;
}

int sideToMoveInCheck() { return squareAttackedBy(position.kingSquare[position.side], position.xside); }
