#pragma once

// The bench: a fixed set of positions searched with the preparation and iterations of a game move, to a
// fixed depth, with an unlimited clock and an empty position store. The summed node count is the
// search's signature: it changes exactly when the search or the evaluation changes.

#include <cstdint>

constexpr int BENCH_DEFAULT_DEPTH = 7;
extern const char* const benchPositions[];
extern const int benchPositionCount;

// Searches every FEN of fens[0..count-1] to depth and returns the summed node count. With report set, prints
// one line per position; a FEN that does not set up is reported on standard error and skipped. Leaves the
// clock budget and the thinking output as it found them, the store empty and the last position set up.
uint64_t runBench(int depth, const char* const* fens, int count, int report);
