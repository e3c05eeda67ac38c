#include "movegen/captures.h"

#include "movegen/generator_parts.h"
#include "position/position.h"
#include "position/tables.h"

constexpr Bitboard ROW_7TH = 0x000000000000ff00ull;  // White pawns one step from promotion
constexpr Bitboard ROW_2ND = 0x00ff000000000000ull;  // Black pawns one step from promotion

// The rook's rays in the order of the 0x88 steps 1, 16, -1, -16; the index after the captures or -1.
static inline int writeRookCaptures(int index, int from, int type, Bitboard occupied, Bitboard enemies,
                                    int enemyKing) {
    index = writeRayCapture<RAY_OF_STEP_E>(index, from, type, occupied, enemies, enemyKing);
    if (index >= 0) index = writeRayCapture<RAY_OF_STEP_S>(index, from, type, occupied, enemies, enemyKing);
    if (index >= 0) index = writeRayCapture<RAY_OF_STEP_W>(index, from, type, occupied, enemies, enemyKing);
    if (index >= 0) index = writeRayCapture<RAY_OF_STEP_N>(index, from, type, occupied, enemies, enemyKing);
    return index;
}

// The bishop's rays in the order of the 0x88 steps 15, 17, -15, -17.
static inline int writeBishopCaptures(int index, int from, int type, Bitboard occupied, Bitboard enemies,
                                      int enemyKing) {
    index = writeRayCapture<RAY_OF_STEP_SW>(index, from, type, occupied, enemies, enemyKing);
    if (index >= 0) index = writeRayCapture<RAY_OF_STEP_SE>(index, from, type, occupied, enemies, enemyKing);
    if (index >= 0) index = writeRayCapture<RAY_OF_STEP_NE>(index, from, type, occupied, enemies, enemyKing);
    if (index >= 0) index = writeRayCapture<RAY_OF_STEP_NW>(index, from, type, occupied, enemies, enemyKing);
    return index;
}

int generateCaptures() {
    const Position& pos = position;
    const int ply = searchPly;
    const int side = pos.side;
    const int xside = pos.xside;
    const int enemyKing = pos.kingSquare[xside];
    const Bitboard enemies = pos.occupied[xside];
    const Bitboard occupied = pos.occupied[WHITE] | pos.occupied[BLACK];
    const Bitboard empty = ~occupied;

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
        // A queen takes the rook's steps first, then the bishop's.
        if (type != BISHOP) index = writeRookCaptures(index, from, type, occupied, enemies, enemyKing);
        if (index >= 0 && type != ROOK)
            index = writeBishopCaptures(index, from, type, occupied, enemies, enemyKing);
        if (index < 0) return reportKingCapture(ply);
    }

    moveStart[ply + 1] = index;
    return 1;
}
