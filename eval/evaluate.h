#pragma once

// The static evaluation from the side to move's point of view, in centipawns.

#include <cstdint>

#include "position/types.h"

// The fractional terms are summed in one named real type and truncated after each term. The i386 build
// uses the x87 extended format explicitly instead of leaving excess precision to the compiler.
#if defined(__i386__)
using EvalReal = long double;
#else
using EvalReal = double;
#endif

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
