#include "movegen/legal.h"

#include "movegen/generator_parts.h"
#include "movegen/moves.h"
#include "position/attacks.h"
#include "position/make_move.h"
#include "position/position.h"

int castlingIsLegal(Move m) {
    const Position& pos = position;
    const int side = pos.side;
    const int xside = pos.xside;
    const int home = castlingHome[side];
    if (pos.kingSquare[side] != home) return 0;
    if (m & MOVE_OO) {
        if (!(pos.castling & kingSideRight[side])) return 0;
        if (pos.board[home + 1] != EMPTY || pos.board[home + 2] != EMPTY) return 0;
        if (pos.board[home + 3] != ROOK || pos.colorAt[home + 3] != side) return 0;
        return !squareAttackedBy(home, xside) && !squareAttackedBy(home + 1, xside) &&
               !squareAttackedBy(home + 2, xside);
    }
    if (m & MOVE_OOO) {
        if (!(pos.castling & queenSideRight[side])) return 0;
        if (pos.board[home - 1] != EMPTY || pos.board[home - 2] != EMPTY || pos.board[home - 3] != EMPTY)
            return 0;
        if (pos.board[home - 4] != ROOK || pos.colorAt[home - 4] != side) return 0;
        // The rook passes b1 (b8), the king does not: an attack there does not matter.
        return !squareAttackedBy(home, xside) && !squareAttackedBy(home - 1, xside) &&
               !squareAttackedBy(home - 2, xside);
    }
    return 0;
}

int generateLegalMoves() {
    if (!generateMoves()) return 0;
    const int ply = searchPly;
    const int end = moveStart[ply + 1];
    int kept = moveStart[ply];
    for (int i = moveStart[ply]; i < end; ++i) {
        const Move m = moveList[i];
        if ((m & MOVE_CASTLING) && !castlingIsLegal(m)) continue;
        makeMove(m);
        // The mover is now xside: its king must not stand attacked by the side to move.
        const int legal = !squareAttackedBy(position.kingSquare[position.xside], position.side);
        unmakeMove(m);
        if (!legal) continue;
        moveList[i] = moveList[kept];
        moveList[kept++] = m;
    }
    moveStart[ply + 1] = kept;
    return 1;
}
