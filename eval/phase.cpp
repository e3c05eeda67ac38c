/*
 * Sums one colour's weighted piece counts, without pawns.
 */
#include "eval/phase.h"

#include "position/position.h"

int phaseMaterial(int color) {
    const int32_t* count = position.pieceCount[color];
    int pieces = count[KNIGHT] + count[BISHOP] + count[ROOK];
    int r = 3 * count[KNIGHT] + 4 * count[BISHOP] + 14 * count[QUEEN] + 6 * count[ROOK];
    if (count[QUEEN] > 0 && pieces > 0) r += pieces == 1 ? 1 : 2;
    // A full set gives 6+8+14+12+2 = 42, so it is capped.
    return r < PHASE_FULL ? r : PHASE_FULL;
}
