#pragma once

#include <cstdint>

#include "position/types.h"

struct SearchResult {
    int32_t score;
    int32_t depth;
    int32_t elapsed;
    Move pv[9];
    Move move;
};

constexpr int ROOT_WINDOW = 1000000;
constexpr int MATE_AT_ONCE = 999998;   // the root score of a move that mates at once

// Finds the move to play in the current position; 1 with result filled, 0 when there is no legal move.
// maxDepth caps the iterations (the engine plays with MAX_ITERATION_DEPTH).
int think(SearchResult* result, int maxDepth = MAX_ITERATION_DEPTH);
void setSearchResult(SearchResult* result, int score, int depth, int elapsed, Move move, const Move* line);
