#pragma once

#include <cstdint>

#include "position/types.h"

// The deepest tree the move stack and the history arrays can hold.
constexpr int PERFT_DEPTH_LIMIT = SEARCH_PLY_LIMIT;

// Number of leaves of the legal-move tree of the given depth (0 to PERFT_DEPTH_LIMIT) below the current
// position; 1 at depth 0, 0 when the side to move could capture the opposing king. Leaves the position
// and searchPly as they were.
uint64_t perft(int depth);
