#pragma once

#include "eval/color_pass.h"

// 1 when the colour has a bishop on a light square.
int lightBishopOf(int color);
// Escape squares, pressure on the king's lines, pawn shelter and castling of the colour's king, or for a
// lone king the value of the ending against what the opponent has left.
int kingSafety(int side);
// Re-weights the king's piece-square value by the phase and adds the king's safety.
void addKingTerm(ColorPass& pass, int sq);
