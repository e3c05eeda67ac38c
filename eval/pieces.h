#pragma once

#include <cstdint>

#include "eval/color_pass.h"

inline constexpr int32_t pieceWeight[8] = {0, 1, 3, 3, 5, 10, 20, 0};

// Coarse mobility of a bishop, rook or queen of the colour on sq, plus a bonus for a pin or a discovered
// attack on a heavier or undefended enemy piece behind the first piece on a line. Expects buildAttackMaps
// to have run for the position, with a piece of this type on sq.
int sliderScan(int side, int type, int sq);
// The terms of a knight, bishop, rook or queen on sq, from the attack map of the position.
void addKnightTerm(ColorPass& pass, int sq);
void addBishopTerm(ColorPass& pass, int sq);
void addRookTerm(ColorPass& pass, int sq);
void addQueenTerm(ColorPass& pass, int sq);
