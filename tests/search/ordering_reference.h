#pragma once

// The straightforward move scoring that the search's faster one must match move for move: the exchange
// walks the piece list in slot order, tests each piece with the 0x88 tables and marks used pieces in
// colorAt. Kept as the reference for the differential tests.

#include <cstdint>

#include "position/types.h"

int referenceExchangeValue(int alpha, int beta, int sq, int c, int t, int32_t gained[2]);
void referenceScoreMoves(Move hashMove, Move killerA, Move killerB, Move pvMove, Move olderPvMove, int first,
                         int last);
