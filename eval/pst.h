#pragma once

#include <cstdint>

extern int32_t pieceSquare[2][8][64];   // positional value by colour, type and square

// Computes every piece-square table by the reachability rule, then recomputes pstScore of both colours.
void buildPieceSquareTables();
