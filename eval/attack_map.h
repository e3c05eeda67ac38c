#pragma once

#include <cstdint>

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

void buildAttackMaps();
// 1 when null-move pruning may be used in this search: sliders on both sides, free pawns, material.
int computeNullMoveGate();
