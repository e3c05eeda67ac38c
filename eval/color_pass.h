#pragma once

// What one colour's pass of the evaluation carries from piece to piece: the running score, the counters
// whose order in the piece list matters, and the phase factors drawn from the opponent's pieces. The
// term functions of the pawn, piece and king files all read and change this one record.

#include <cstdint>

#include "eval/phase.h"
#include "position/types.h"

// The stepOffset entries of each piece type: first entry and count (bishop 4 to 7, rook 0 to 3, queen
// and king 0 to 7, knight 8 to 15).
inline constexpr int directionFirst[8] = {0, 0, 8, 4, 0, 0, 0, 0};
inline constexpr int directionCount[8] = {0, 0, 8, 4, 4, 8, 8, 0};

struct ColorPass {
    int32_t side;
    int32_t xside;
    int32_t acc;
    int32_t hangingCount;
    int32_t isolatedCount;
    int32_t doubledCount;
    int32_t passedCount;
    int32_t passedFiles;  // bit f: a passed pawn on file f was seen
    int32_t rook7thCount;
    int32_t knightPawnTerm;
    double minorFactor;    // 1 with at most one enemy minor piece, 0 with many
    double materialPhase;  // 0 with no enemy pieces besides king and pawns, 1 with a full set
    double rook7thBonus;
    double passedScale;
    double advanceScale;
    double tropismScale;
    // Facts about the colour's pawns, square sets worked out for all of them at the start of the pass.
    // A plain pawn's whole term is 1 - M, M being the number of these facts that hold for it: it is not
    // frontmost or is isolated (no +1), no own pawn covers the square in front, no own pawn stands beside
    // or behind it on a neighbouring file, the same and it is the frontmost of its file (-1 more), a
    // piece stands in front. It is not doubled, passed, blocked by an enemy piece or on a blocked home
    // square, and takes no advance bonus. plainPenalty holds M in binary, bit b of M in set b.
    Bitboard plainPawns;
    Bitboard plainPenalty[3];
    Bitboard isolatedPawns;  // no own pawn on either neighbouring file
};

// Starts the pass of the colour: counters at 0, phase factors from the opponent's pieces, pawn facts
// (findPawnFacts); expects buildAttackMaps to have run for the position.
void startColorPass(ColorPass& pass, int side, int32_t knightPawnTerm);
// How well a piece of the type is defended (def, own attack entry) and attacked (att, the enemy's).
void addCommonTerm(ColorPass& pass, int type, int32_t def, int32_t att);
// The closing terms of a pass, which depend on the counters of the whole piece list.
void finishColorPass(ColorPass& pass);
// The value every knight of both colours loses, from the difference of the pawn counts.
int32_t computeKnightPawnTerm();

// The row of sq counted from the colour's own back rank (0) towards the opponent's (7).
inline int relativeRow(int color, int sq) { return color == WHITE ? 7 - squareRow(sq) : squareRow(sq); }
inline bool inEnemyHalf(int color, int sq) {
    return color == WHITE ? squareRow(sq) <= 3 : squareRow(sq) >= 4;
}

// The phase factors are kept as doubles. The x87 build may otherwise hold an extended value in a register
// where a double was written; the volatile store makes the rounding happen on every build.
inline double roundToDouble(EvalReal x) {
    volatile double stored = static_cast<double>(x);
    return stored;
}
