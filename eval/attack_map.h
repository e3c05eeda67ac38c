#pragma once

#include <bit>
#include <cstdint>

#include "position/types.h"

constexpr int32_t ATTACK_COUNT = 0xf;
constexpr int32_t ATTACK_PAWN = 0x4000;
constexpr int32_t ATTACK_KNIGHT = 0x2000;
constexpr int32_t ATTACK_BISHOP = 0x1000;
constexpr int32_t ATTACK_ROOK = 0x800;
constexpr int32_t ATTACK_QUEEN = 0x400;
constexpr int32_t ATTACK_KING = 0x200;
inline constexpr int32_t attackFlag[8] = {0,           ATTACK_PAWN,  ATTACK_KNIGHT, ATTACK_BISHOP,
                                          ATTACK_ROOK, ATTACK_QUEEN, ATTACK_KING,   0};

// Per colour and square: the number of attacks (x-rays included) and a flag per direct attacker type.
extern int32_t attackMap[2][64];
// The same facts as square sets, for terms that ask about many squares at once: the squares whose
// attackMap entry is not 0, and per type the squares that a piece of that type attacks directly (the
// squares whose entry has that type's flag). Built together with attackMap.
extern Bitboard attackedSquares[2];
extern Bitboard attackedBy[2][8];
// By square: the squares that the bishop, rook or queen standing there attacks directly. Valid for the
// squares of the sliders once buildAttackMaps has run for the position; other entries are left over.
extern Bitboard sliderReach[64];

// The number of squares of b, but 3 for any set of three or more: the terms that count escape squares or
// free squares of a ray only tell none, one, two and more apart, and this is cheaper than a full count.
inline int squaresUpToThree(Bitboard b) {
    int n = b != 0;
    b &= b - 1;
    n += b != 0;
    b &= b - 1;
    return n + (b != 0);
}
// The number of squares of a set that is usually empty or nearly so.
inline int squaresInSparse(Bitboard b) {
    int n = 0;
    for (; b; b &= b - 1) n++;
    return n;
}
// Calls visit(sq) for every square of b, the lowest first. A 32-bit target walks the two halves of the
// set one after the other, so that every step is an operation of its own width.
template <typename Visit>
inline void forEachSquare(Bitboard b, Visit visit) {
#if UINTPTR_MAX > 0xffffffffu
    for (; b; b &= b - 1) visit(std::countr_zero(b));
#else
    for (uint32_t low = static_cast<uint32_t>(b); low; low &= low - 1) visit(std::countr_zero(low));
    for (uint32_t high = static_cast<uint32_t>(b >> 32); high; high &= high - 1)
        visit(32 + std::countr_zero(high));
#endif
}

// Fills attackMap, attackedSquares, attackedBy and sliderReach from the current position.
void buildAttackMaps();
// 1 when null-move pruning may be used in this search: sliders on both sides, free pawns, material.
int computeNullMoveGate();
