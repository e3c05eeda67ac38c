#include "movegen/moves.h"

#include <cassert>

#include "movegen/generator_parts.h"
#include "position/position.h"
#include "position/tables.h"

constexpr int doubleStepRow[2] = {6, 1};  // the 2nd rank for White, the 7th for Black

// Ray directions per colour and slider type, zero-terminated; each list begins with the directions that
// lead towards the opponent.
constexpr int rayDirections[2][8][9] = {
    {{0}, {0}, {0}, {-17, -15, 17, 15, 0}, {-1, -16, 1, 16, 0}, {-17, -15, -16, -1, 1, 17, 15, 16, 0}},
    {{0}, {0}, {0}, {17, 15, -17, -15, 0}, {1, 16, -1, -16, 0}, {17, 15, 16, 1, -1, -17, -15, -16, 0}},
};

int enPassantTarget(int side) {
    const Position& pos = position;
    if (pos.gamePly == 0 && searchPly == 0) return pos.epSquare;
    const Move last = pos.historyMove[historyIndex() - 1];
    if (last == 0 || movePiece(last) != PAWN) return 0;
    const int rows = squareRow(moveTo(last)) - squareRow(moveFrom(last));
    if (rows != 2 && rows != -2) return 0;
    return moveTo(last) + pawnStep[side];
}

int generateMoves() {
    const Position& pos = position;
    const int ply = searchPly;
    const int side = pos.side;
    const int xside = pos.xside;
    const int step = pawnStep[side];
    const int enemyKing = pos.kingSquare[xside];
    const Bitboard enemies = pos.occupied[xside];
    const Bitboard empty = ~(pos.occupied[WHITE] | pos.occupied[BLACK]);
    int index = moveStart[ply];

    const int target = enPassantTarget(side);
    if (target != 0) {
        const int pawnSq = target - step;  // the pawn that stepped twice
        if (squareFile(pawnSq) != 7 && pos.board[pawnSq + 1] == PAWN && pos.colorAt[pawnSq + 1] == side)
            moveList[index++] = encodeMove(pawnSq + 1, target, PAWN, MOVE_EP | MOVE_CAPTURE);
        if (squareFile(pawnSq) != 0 && pos.board[pawnSq - 1] == PAWN && pos.colorAt[pawnSq - 1] == side)
            moveList[index++] = encodeMove(pawnSq - 1, target, PAWN, MOVE_EP | MOVE_CAPTURE);
    }

    index = writePawnCaptures(index);
    if (index < 0) return reportKingCapture(ply);

    for (int slot = pos.slotFirst[side]; slot <= pos.slotLast[side]; ++slot) {
        const int from = pos.slotSquare[slot];
        if (from < 0) continue;
        const int type = pos.board[from];
        switch (type) {
            case PAWN: {
                // The set-up rejects pawns on the first and last ranks, so the square in front exists.
                assert(squareRow(from) != promotionRow[side]);
                const int to = from + step;
                if (pos.board[to] != EMPTY) break;
                if (squareRow(to) == promotionRow[side]) {
                    moveList[index++] = encodeMove(from, to, QUEEN, MOVE_PROMOTION);
                    moveList[index++] = encodeMove(from, to, KNIGHT, MOVE_PROMOTION);
                    break;
                }
                moveList[index++] = encodeMove(from, to, PAWN, 0);
                if (squareRow(from) == doubleStepRow[side] && pos.board[to + step] == EMPTY)
                    moveList[index++] = encodeMove(from, to + step, PAWN, 0);
                break;
            }
            case KNIGHT:
            case KING: {
                const Bitboard reach = type == KNIGHT ? knightMask[from] : kingMask[from];
                Bitboard targets = reach & enemies;
                while (targets) {
                    const int to = popLowestSquare(targets);
                    if (to == enemyKing) return reportKingCapture(ply);
                    moveList[index++] = encodeMove(from, to, type, MOVE_CAPTURE);
                }
                targets = reach & empty;
                while (targets) moveList[index++] = encodeMove(from, popLowestSquare(targets), type, 0);
                break;
            }
            default: {
                const int origin = to0x88(from);
                for (const int* u = rayDirections[side][type]; *u != 0; ++u) {
                    int x = origin + *u;
                    for (; isOnBoard0x88(x); x += *u) {
                        const int to = from0x88(x);
                        const int color = pos.colorAt[to];
                        if (color == NO_COLOR) {
                            moveList[index++] = encodeMove(from, to, type, 0);
                            continue;
                        }
                        if (color == xside) {
                            if (to == enemyKing) return reportKingCapture(ply);
                            moveList[index++] = encodeMove(from, to, type, MOVE_CAPTURE);
                        }
                        break;
                    }
                }
                break;
            }
        }
    }

    // Castling needs only the rights and the board here; the attack conditions belong to the legal test.
    const int home = castlingHome[side];
    if (pos.kingSquare[side] == home) {
        if ((pos.castling & kingSideRight[side]) && pos.board[home + 1] == EMPTY &&
            pos.board[home + 2] == EMPTY && pos.board[home + 3] == ROOK && pos.colorAt[home + 3] == side)
            moveList[index++] = encodeMove(home, home + 2, KING, MOVE_OO);
        if ((pos.castling & queenSideRight[side]) && pos.board[home - 1] == EMPTY &&
            pos.board[home - 2] == EMPTY && pos.board[home - 3] == EMPTY && pos.board[home - 4] == ROOK &&
            pos.colorAt[home - 4] == side)
            moveList[index++] = encodeMove(home, home - 2, KING, MOVE_OOO);
    }

    moveStart[ply + 1] = index;
    return 1;
}
