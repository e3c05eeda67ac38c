#pragma once

// The piece-square tables are not typed in: each computed table measures how much of the board a piece
// of that type reaches from a square, weighted three times over by how far forward the reached squares
// lie. Only the pawn table is a constant.

#include <cstdint>

inline constexpr int32_t pieceSquareScale[8] = {0, 0, 32, 32, 32, 32, 36, 0};  // best square's value
constexpr int REACH_PASSES = 3;

extern int32_t pieceSquare[2][8][64];  // positional value by colour, type and square

// Computes every piece-square table by the reachability rule, then recomputes pstScore of both colours.
void buildPieceSquareTables();
// Fills one computed table (knight to king) of the colour, scaled so that its best squares hold scale.
void buildPieceTable(int type, int color, int32_t* table, int scale);
// The reach value of every square after the given number of passes, for a knight to a king of the
// colour; returns the largest value reached, the divisor of the table.
int32_t accumulateReach(int type, int color, int passes, int32_t* reach);
