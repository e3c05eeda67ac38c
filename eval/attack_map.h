#pragma once

#include <cstdint>

#include "position/types.h"

constexpr int32_t ATTACK_COUNT = 0xf;
constexpr int32_t ATTACK_PAWN = 0x4000;
constexpr int32_t ATTACK_KNIGHT = 0x2000;
constexpr int32_t ATTACK_BISHOP = 0x1000;
constexpr int32_t ATTACK_ROOK = 0x800;
constexpr int32_t ATTACK_QUEEN = 0x400;
constexpr int32_t ATTACK_KING = 0x200;
inline constexpr int pawnPush[2] = {-8, 8};  // one step of a pawn of the colour towards the opponent
inline constexpr int32_t attackFlag[8] = {0,           ATTACK_PAWN,  ATTACK_KNIGHT, ATTACK_BISHOP,
                                          ATTACK_ROOK, ATTACK_QUEEN, ATTACK_KING,   0};

// The attack map of the last buildAttackMaps, per colour, as square sets. The entry of a colour at a
// square (attackMapEntry) holds the number of the colour's attacks there, x-rays included, and a flag per
// type of piece that attacks it directly; the terms ask for single facts of it, each of which is one
// of the sets below, and the count is summed only for the few squares that need it.
//   attackedSquares: the squares whose entry is not 0;
//   attackedBy: per type, the squares whose entry has that type's flag;
//   attackSets: the sets counted into the entries, one per piece (a piece adds at most 1 to a square)
//   and the pawns' two capture directions, so that the count at a square is the number of sets that
//   hold it;
//   attackedTwice: the squares that two or more of those sets hold, so that a count of 1 needs no sum;
//   sliderReach: by square, the squares that the bishop, rook or queen standing there attacks directly
//   (valid for the squares of the sliders of the position of the last build).
constexpr int ATTACK_SET_LIMIT = 2 + 16;
struct AttackSets {
    int32_t count;
    Bitboard of[ATTACK_SET_LIMIT];
};
extern Bitboard attackedSquares[2];
extern Bitboard attackedBy[2][8];
extern AttackSets attackSets[2];
extern Bitboard attackedTwice[2];
extern Bitboard sliderReach[64];
// Per colour: the squares that a good defender of a piece of the type covers (goodDefended), and the
// squares that the colour attacks with a piece of lower value than the type (lowerAttacked).
extern Bitboard goodDefended[2][8];
extern Bitboard lowerAttacked[2][8];

inline bool isAttackedBy(int color, int type, int sq) { return bitAt(attackedBy[color][type], sq); }
inline bool isAttacked(int color, int sq) { return bitAt(attackedSquares[color], sq); }

// The number of the colour's attacks on sq (up to 16: one per piece). The sets past the last piece's
// are empty, so that the sum runs over a fixed number of sets, which the compiler turns into vector steps.
inline int attackCount(int color, int sq) {
    const AttackSets& sets = attackSets[color];
#if UINTPTR_MAX > 0xffffffffu
    Bitboard n = 0;
    for (const Bitboard set : sets.of) n += (set >> sq) & 1;
    return static_cast<int>(n);
#else
    // A 32-bit target picks the half of each set that holds sq and shifts only that.
    const int shift = sq & 31;
    const int half = sq >> 5;
    int n = 0;
    for (const Bitboard set : sets.of) {
        const uint32_t part = half ? static_cast<uint32_t>(set >> 32) : static_cast<uint32_t>(set);
        n += static_cast<int>((part >> shift) & 1);
    }
    return n;
#endif
}
// The count for a square that the colour attacks: 1 unless two sets hold it.
inline int attackCountOnAttacked(int color, int sq) {
    return bitAt(attackedTwice[color], sq) ? attackCount(color, sq) : 1;
}
// The whole entry of the colour at sq: the count in the low bits and the flags of the direct attackers.
inline int32_t attackMapEntry(int color, int sq) {
    int32_t entry = attackCount(color, sq);
    for (int type = PAWN; type <= KING; type++) {
        if (isAttackedBy(color, type, sq)) entry |= attackFlag[type];
    }
    return entry;
}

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
// Builds the attack map of the current position (the sets above).
void buildAttackMaps();
// 1 when null-move pruning may be used in this search: sliders on both sides, free pawns, material.
int computeNullMoveGate();
