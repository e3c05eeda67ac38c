#pragma once

// Tables computed once at start-up and never changed afterwards.

#include <cstdint>

#include "position/types.h"

// 0x88 steps: rook directions, bishop directions, then the knight jumps.
inline constexpr int stepOffset[16] = {1, 16, -1, -16, 15, 17, -15, -17, 14, -14, 18, -18, 31, -31, 33, -33};

extern int32_t attackMask[239];   // bit 1 << type when that type reaches the target along the difference
extern int32_t attackStep[239];   // unit 0x88 step from the target towards a sliding attacker, else 0
extern Bitboard knightMask[64];
extern Bitboard kingMask[64];
extern Bitboard kingZoneMask[64];
extern Bitboard diagonalMask[64];       // the 0x88 step-15 diagonal through the square, square included
extern Bitboard antiDiagonalMask[64];   // the 0x88 step-17 diagonal through the square, square included
extern Bitboard frontFileMask[2][64];
extern Bitboard passedMask[2][64];
extern Bitboard supportMask[2][64];
extern int32_t lowBitOfByte[256];
extern Bitboard lightSquares;
extern Bitboard darkSquares;
extern HashKey zobrist[2][8][64];

// attackMask and attackStep are indexed by the 0x88 difference attacker - target, shifted to 0..238.
inline int attackIndex(int from, int to) { return to0x88(from) - to0x88(to) + 119; }

// Builds the masks, the 0x88 tables and the hash keys (for each colour and piece type, square by square:
// the order of the random draws is observable). The driver's start-up calls it first.
void buildPositionTables();
