#pragma once

// The static evaluation from the side to move's point of view, in centipawns.

#include <cstdint>

#include "position/types.h"

struct EvalCache {
    HashKey key;
    int32_t side;
    int32_t alpha;
    int32_t beta;
    int32_t score;
};
extern EvalCache evalCache;

// alpha and beta only decide the lazy exit and the cache.
int evaluate(int alpha, int beta);
// Forgets every positional score that evaluate has kept; buildPieceSquareTables calls it, since the
// scores read the king's table.
void clearEvaluationTable();
