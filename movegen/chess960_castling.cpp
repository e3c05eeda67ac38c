#include "movegen/chess960_castling.h"

#include "position/attacks.h"
#include "position/position.h"

constexpr int QUEEN_WING = 0;
constexpr int KING_WING = 1;
constexpr int32_t RIGHT_OF_WING[2][2] = {{CASTLE_WQ, CASTLE_WK}, {CASTLE_BQ, CASTLE_BK}};
constexpr Move FLAG_OF_WING[2] = {MOVE_OOO, MOVE_OO};

// The board conditions of a wing: the right, the king and the rook on their start squares, the squares
// between them and their destinations empty.
static int wingIsOpen(int side, int wing) {
    const Position& p = position;
    if (!(p.castling & RIGHT_OF_WING[side][wing])) return 0;
    const int rook = p.castlingRookSquare[side][wing];
    if (p.kingSquare[side] != p.castlingKingSquare[side]) return 0;
    if (p.board[rook] != ROOK || p.colorAt[rook] != side) return 0;
    return ((p.occupied[WHITE] | p.occupied[BLACK]) & p.castlingEmpty[side][wing]) == 0;
}

// No square of the king's way is attacked, looked at with king and rook lifted: a rook that shielded the
// king's destination along the row no longer does once it has moved.
static int wingIsSafe(int side, int wing) {
    const Position& p = position;
    const Bitboard occupied = (p.occupied[WHITE] | p.occupied[BLACK]) ^ squareBit(p.kingSquare[side]) ^
                              squareBit(p.castlingRookSquare[side][wing]);
    Bitboard path = p.castlingPath[side][wing];
    while (path)
        if (attackersOf(popLowestSquare(path), side ^ 1, occupied)) return 0;
    return 1;
}

int writeChess960Castlings(int index) {
    const Position& p = position;
    const int side = p.side;
    for (int wing = KING_WING; wing >= QUEEN_WING; wing--) {
        if (wingIsOpen(side, wing))
            moveList[index++] =
                encodeMove(p.kingSquare[side], p.castlingRookSquare[side][wing], KING, FLAG_OF_WING[wing]);
    }
    return index;
}

int chess960CastlingIsLegal(Move m) {
    const Position& p = position;
    const int side = p.side;
    const int wing = (m & MOVE_OO) ? KING_WING : QUEEN_WING;
    if (!(m & MOVE_CASTLING) || !wingIsOpen(side, wing)) return 0;
    if (moveFrom(m) != p.kingSquare[side] || moveTo(m) != p.castlingRookSquare[side][wing]) return 0;
    return wingIsSafe(side, wing);
}

int countChess960Castlings() {
    const int side = position.side;
    int count = 0;
    for (int wing = QUEEN_WING; wing <= KING_WING; wing++)
        count += wingIsOpen(side, wing) && wingIsSafe(side, wing);
    return count;
}
