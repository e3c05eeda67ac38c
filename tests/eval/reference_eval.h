#pragma once

// The evaluation as first written, square by square over the 0x88 board, kept for the tests as the
// reference that the engine's bitboard evaluation must reproduce bit for bit. It has its own attack map
// and cache and reads the engine's Position and tables.

#include <cstdint>

#include "eval/attack_map.h"
#include "eval/evaluate.h"

namespace reference {

extern int32_t attackMap[2][64];
extern EvalCache evalCache;

void buildAttackMaps();
// Read the reference attackMap, which the caller has built for the current position.
int sliderScan(int side, int type, int sq);
int kingSafety(int side);
// Builds the reference attackMap itself, as the engine's evaluate does.
int evaluate(int alpha, int beta);

}  // namespace reference
