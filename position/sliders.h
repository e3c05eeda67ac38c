#pragma once

// Attack sets from bitboards: the sliders' rays stopped at the first occupied square, the leapers' and
// pawns' fixed targets, and the squares between two squares on a line. The tables are built at compile
// time, so they are ready before any start-up code runs and draw nothing from the random generator.

#include <bit>
#include <cstddef>
#include <cstdint>

#include "position/types.h"

// How a slider's attack set is looked up. With GCC the tables are built at compile time (clang's constant
// evaluator stops long before the rook's table is complete): by the bit-extract instruction where the
// compiler targets it, else by multiplication. Other compilers walk the rays.
#if defined(__GNUC__) && !defined(__clang__)
#if defined(__BMI2__) && defined(__x86_64__)
#define TAVRIK_SLIDER_PEXT 1
#include <immintrin.h>
#else
#define TAVRIK_SLIDER_MAGIC 1
#endif
#endif

namespace sliders_detail {

// Ray directions as (row step, file step); squares count from a8, so row - 1 is towards the 8th rank.
// The first four run towards higher square numbers, the last four towards lower ones.
inline constexpr int RAY_ROW_STEP[8] = {1, 0, 1, 1, -1, 0, -1, -1};
inline constexpr int RAY_FILE_STEP[8] = {0, 1, 1, -1, 0, -1, -1, 1};
constexpr int RAY_S = 0, RAY_E = 1, RAY_SE = 2, RAY_SW = 3, RAY_N = 4, RAY_W = 5, RAY_NW = 6, RAY_NE = 7;

struct AttackTables {
    Bitboard ray[8][64] = {};
    Bitboard knight[64] = {};
    Bitboard king[64] = {};
    Bitboard pawn[2][64] = {};      // the squares a pawn of the colour on the square attacks
    Bitboard between[64][64] = {};  // the squares strictly between two squares on one line, else empty
    Bitboard line[64][64] = {};     // the whole line through two squares on one line, else empty
};

constexpr bool onBoard(int row, int file) { return row >= 0 && row < 8 && file >= 0 && file < 8; }

constexpr Bitboard leaperTargets(int sq, const int (*steps)[2], int count) {
    Bitboard targets = 0;
    for (int i = 0; i < count; i++) {
        int row = (sq >> 3) + steps[i][0];
        int file = (sq & 7) + steps[i][1];
        if (onBoard(row, file)) targets |= Bitboard{1} << (row * 8 + file);
    }
    return targets;
}

constexpr AttackTables buildAttackTables() {
    AttackTables t;
    constexpr int KNIGHT_STEPS[8][2] = {{-2, -1}, {-2, 1}, {-1, -2}, {-1, 2},
                                        {1, -2},  {1, 2},  {2, -1},  {2, 1}};
    constexpr int KING_STEPS[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}};
    constexpr int PAWN_STEPS[2][2][2] = {{{-1, -1}, {-1, 1}}, {{1, -1}, {1, 1}}};
    for (int sq = 0; sq < 64; sq++) {
        for (int d = 0; d < 8; d++) {
            int row = (sq >> 3) + RAY_ROW_STEP[d];
            int file = (sq & 7) + RAY_FILE_STEP[d];
            for (; onBoard(row, file); row += RAY_ROW_STEP[d], file += RAY_FILE_STEP[d]) {
                t.ray[d][sq] |= Bitboard{1} << (row * 8 + file);
            }
        }
        t.knight[sq] = leaperTargets(sq, KNIGHT_STEPS, 8);
        t.king[sq] = leaperTargets(sq, KING_STEPS, 8);
        t.pawn[WHITE][sq] = leaperTargets(sq, PAWN_STEPS[WHITE], 2);
        t.pawn[BLACK][sq] = leaperTargets(sq, PAWN_STEPS[BLACK], 2);
    }
    for (int a = 0; a < 64; a++) {
        for (int d = 0; d < 8; d++) {
            const Bitboard lineThrough = t.ray[d][a] | t.ray[(d + 4) & 7][a] | (Bitboard{1} << a);
            Bitboard walked = 0;
            int row = (a >> 3) + RAY_ROW_STEP[d];
            int file = (a & 7) + RAY_FILE_STEP[d];
            for (; onBoard(row, file); row += RAY_ROW_STEP[d], file += RAY_FILE_STEP[d]) {
                const int b = row * 8 + file;
                t.between[a][b] = walked;
                t.line[a][b] = lineThrough;
                walked |= Bitboard{1} << b;
            }
        }
    }
    return t;
}

inline constexpr AttackTables attackTables = buildAttackTables();

// The highest square of a non-empty set (lowestSquare gives the lowest). On 32-bit targets a scan of a
// 64-bit value is a library call, while two 32-bit scans compile to the instruction.
inline int highestBit(Bitboard b) {
#if UINTPTR_MAX > 0xffffffffu
    return 63 - std::countl_zero(b);
#else
    const uint32_t high = static_cast<uint32_t>(b >> 32);
    return high ? 63 - std::countl_zero(high) : 31 - std::countl_zero(static_cast<uint32_t>(b));
#endif
}

// The ray from sq in direction d up to and including its first occupied square.
template <int d>
inline Bitboard rayAttacks(int sq, Bitboard occupied) {
    const Bitboard ray = attackTables.ray[d][sq];
    const Bitboard blockers = ray & occupied;
    if (!blockers) return ray;
    const int first = d < 4 ? lowestSquare(blockers) : highestBit(blockers);
    return ray ^ attackTables.ray[d][first];
}

#if defined(TAVRIK_SLIDER_PEXT) || defined(TAVRIK_SLIDER_MAGIC)
// A slider's attack set is one table entry: the occupied squares of the slider's rays (without the edge
// squares, which never block anything behind them) are packed into an index, by the bit-extract
// instruction or by a multiplication whose high bits keep apart every two subsets of different attack
// sets. The tables are built in position/attacks.cpp and give exactly the rays' answers.
constexpr int SLIDER_ROOK = 0;
constexpr int SLIDER_BISHOP = 1;
struct SliderSquare {
    Bitboard mask;            // the squares of the rays that can block
    const Bitboard* attacks;  // the attack set for every packed index
    Bitboard magic;           // the multiplier (unused by the bit-extract lookup)
    int shift;                // SLIDER_INDEX_WIDTH less the number of squares of mask
};

#if UINTPTR_MAX > 0xffffffffu
// The index is the top bits of one 64-bit product.
constexpr int SLIDER_INDEX_WIDTH = 64;
constexpr size_t sliderIndex(Bitboard blockers, Bitboard magic, int shift) {
    return static_cast<size_t>((blockers * magic) >> shift);
}
#else
// A 32-bit target would need three multiplications and a long shift for the top bits of a 64-bit
// product. It takes the top bits of the xor of two 32-bit products instead, of the low half of the
// blockers by the low half of magic and of the high half by the high half (FOLDED_MAGICS, chosen for
// this index). The constexpr table build uses this same function, so lookup and table always agree.
constexpr int SLIDER_INDEX_WIDTH = 32;
constexpr size_t sliderIndex(Bitboard blockers, Bitboard magic, int shift) {
    return (static_cast<uint32_t>(blockers) * static_cast<uint32_t>(magic) ^
            static_cast<uint32_t>(blockers >> 32) * static_cast<uint32_t>(magic >> 32)) >>
           shift;
}
#endif
struct SliderSquares {
    SliderSquare of[2][64];  // by kind (rook, bishop) and square
};
extern const SliderSquares sliderSquares;

inline Bitboard tableAttacks(int kind, int sq, Bitboard occupied) {
    const SliderSquare& entry = sliderSquares.of[kind][sq];
#if defined(TAVRIK_SLIDER_PEXT)
    return entry.attacks[_pext_u64(occupied, entry.mask)];
#else
    return entry.attacks[sliderIndex(occupied & entry.mask, entry.magic, entry.shift)];
#endif
}
#endif

}  // namespace sliders_detail

#if defined(TAVRIK_SLIDER_PEXT) || defined(TAVRIK_SLIDER_MAGIC)
inline Bitboard bishopAttacks(int sq, Bitboard occupied) {
    return sliders_detail::tableAttacks(sliders_detail::SLIDER_BISHOP, sq, occupied);
}
inline Bitboard rookAttacks(int sq, Bitboard occupied) {
    return sliders_detail::tableAttacks(sliders_detail::SLIDER_ROOK, sq, occupied);
}
#else
inline Bitboard bishopAttacks(int sq, Bitboard occupied) {
    using namespace sliders_detail;
    return rayAttacks<RAY_SE>(sq, occupied) | rayAttacks<RAY_SW>(sq, occupied) |
           rayAttacks<RAY_NW>(sq, occupied) | rayAttacks<RAY_NE>(sq, occupied);
}
inline Bitboard rookAttacks(int sq, Bitboard occupied) {
    using namespace sliders_detail;
    return rayAttacks<RAY_S>(sq, occupied) | rayAttacks<RAY_E>(sq, occupied) |
           rayAttacks<RAY_N>(sq, occupied) | rayAttacks<RAY_W>(sq, occupied);
}
#endif
inline Bitboard queenAttacks(int sq, Bitboard occupied) {
    return bishopAttacks(sq, occupied) | rookAttacks(sq, occupied);
}
inline Bitboard knightAttacks(int sq) { return sliders_detail::attackTables.knight[sq]; }
inline Bitboard kingAttacks(int sq) { return sliders_detail::attackTables.king[sq]; }
inline Bitboard pawnAttacks(int color, int sq) { return sliders_detail::attackTables.pawn[color][sq]; }
inline Bitboard squaresBetween(int a, int b) { return sliders_detail::attackTables.between[a][b]; }
inline Bitboard lineThrough(int a, int b) { return sliders_detail::attackTables.line[a][b]; }
