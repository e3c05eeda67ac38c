#include "movegen/captures.h"

#include "movegen/generator_parts.h"
#include "position/position.h"
#include "position/tables.h"

constexpr Bitboard ROW_7TH = 0x000000000000ff00ull;  // White pawns one step from promotion
constexpr Bitboard ROW_2ND = 0x00ff000000000000ull;  // Black pawns one step from promotion

// stepOffset ranges of the sliders: rook 0..3, bishop 4..7, queen 0..7.
constexpr int firstStep[8] = {0, 0, 0, 4, 0, 0, 0, 0};
constexpr int lastStep[8] = {0, 0, 0, 8, 4, 8, 0, 0};

int generateCaptures() {
    const Position& pos = position;
    const int ply = searchPly;
    const int side = pos.side;
    const int xside = pos.xside;
    const int enemyKing = pos.kingSquare[xside];
    const Bitboard enemies = pos.occupied[xside];
    const Bitboard empty = ~(pos.occupied[WHITE] | pos.occupied[BLACK]);

    int index = writePawnCaptures(moveStart[ply]);
    if (index < 0) return reportKingCapture(ply);

    const int step = pawnStep[side];
    Bitboard pushers =
        side == WHITE ? pos.pawns[WHITE] & ROW_7TH & (empty << 8) : pos.pawns[BLACK] & ROW_2ND & (empty >> 8);
    while (pushers) {
        const int from = popLowestSquare(pushers);
        moveList[index++] = encodeMove(from, from + step, QUEEN, MOVE_PROMOTION);
        moveList[index++] = encodeMove(from, from + step, KNIGHT, MOVE_PROMOTION);
    }

    Bitboard pieces = pos.occupied[side] & ~pos.pawns[side];
    while (pieces) {
        const int from = popLowestSquare(pieces);
        const int type = pos.board[from];
        if (type == KNIGHT || type == KING) {
            Bitboard targets = (type == KNIGHT ? knightMask[from] : kingMask[from]) & enemies;
            while (targets) {
                const int to = popLowestSquare(targets);
                if (to == enemyKing) return reportKingCapture(ply);
                moveList[index++] = encodeMove(from, to, type, MOVE_CAPTURE);
            }
            continue;
        }
        const int origin = to0x88(from);
        for (int d = firstStep[type]; d < lastStep[type]; ++d) {
            const int u = stepOffset[d];
            int x = origin + u;
            while (isOnBoard0x88(x) && pos.colorAt[from0x88(x)] == NO_COLOR) x += u;
            if (!isOnBoard0x88(x)) continue;
            const int to = from0x88(x);
            if (pos.colorAt[to] != xside) continue;
            if (to == enemyKing) return reportKingCapture(ply);
            moveList[index++] = encodeMove(from, to, type, MOVE_CAPTURE);
        }
    }

    moveStart[ply + 1] = index;
    return 1;
}
