#include "movegen/captures.h"

#include "movegen/generator_parts.h"
#include "position/position.h"
#include "position/sliders.h"
#include "position/tables.h"

constexpr Bitboard ROW_7TH = 0x000000000000ff00ull;  // White pawns one step from promotion
constexpr Bitboard ROW_2ND = 0x00ff000000000000ull;  // Black pawns one step from promotion

// Writes the capture of the target on ray d from from, if targets holds one there; the index after it.
// targets is part of the slider's attack set, which holds at most the first occupied square of each ray.
template <int d>
static inline int writeTargetOnRay(int index, Move base, int from, Bitboard targets) {
    const Bitboard hit = targets & sliders_detail::attackTables.ray[d][from];
    if (!hit) return index;
    moveList[index] = base | static_cast<Move>(lowestSquare(hit));
    return index + 1;
}

// The captures of the side to move, in the order the generator has always written them: pawn captures,
// promotion pushes, then the other pieces in square order.
template <int side>
static int generateCapturesOf() {
    const Position& pos = position;
    const int ply = searchPly;
    constexpr int xside = side ^ 1;
    const int enemyKing = pos.kingSquare[xside];
    const Bitboard enemies = pos.occupied[xside];
    const Bitboard occupied = pos.occupied[WHITE] | pos.occupied[BLACK];
    const Bitboard empty = ~occupied;

    int index = writePawnCaptures<side>(moveStart[ply]);
    if (index < 0) return reportKingCapture(ply);

    constexpr int step = pawnStep[side];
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
        // The enemies in the attack set are exactly the pieces that end the slider's rays: one lookup
        // finds them all, and a slider with none (the usual case) writes nothing. They are written ray by
        // ray in the fixed order: a queen takes the rook's steps (0x88 steps 1, 16, -1, -16) first, then
        // the bishop's (15, 17, -15, -17).
        const Bitboard targets = (type == BISHOP ? bishopAttacks(from, occupied)
                                  : type == ROOK ? rookAttacks(from, occupied)
                                                 : queenAttacks(from, occupied)) &
                                 enemies;
        if (!targets) continue;
        if (targets & squareBit(enemyKing)) return reportKingCapture(ply);
        const Move base = encodeMove(from, 0, type, MOVE_CAPTURE);
        if (type != BISHOP) {
            index = writeTargetOnRay<RAY_OF_STEP_E>(index, base, from, targets);
            index = writeTargetOnRay<RAY_OF_STEP_S>(index, base, from, targets);
            index = writeTargetOnRay<RAY_OF_STEP_W>(index, base, from, targets);
            index = writeTargetOnRay<RAY_OF_STEP_N>(index, base, from, targets);
        }
        if (type != ROOK) {
            index = writeTargetOnRay<RAY_OF_STEP_SW>(index, base, from, targets);
            index = writeTargetOnRay<RAY_OF_STEP_SE>(index, base, from, targets);
            index = writeTargetOnRay<RAY_OF_STEP_NE>(index, base, from, targets);
            index = writeTargetOnRay<RAY_OF_STEP_NW>(index, base, from, targets);
        }
    }

    moveStart[ply + 1] = index;
    return 1;
}

int generateCaptures() {
    return position.side == WHITE ? generateCapturesOf<WHITE>() : generateCapturesOf<BLACK>();
}
