#pragma once

// The static evaluation from the side to move's point of view, in centipawns.

#include <cstdint>

#include "position/position.h"
#include "position/types.h"

// The positional scores of both colours depend on the pieces, the order of their slots (the pass runs in
// slot order, and its counters and truncations follow it), the castling rights and whether each colour
// has castled, and on nothing else: not on the side to move, nor on the window. A position reached again
// (in the next iteration, by a transposition) finds them here. The entry is checked
// against all of that, so a stored score is the one a fresh pass would give, bit for bit. An entry fills
// one cache line: the types as three bit planes, and the scores in 16 bits (a pair that does not fit is
// not stored, and is evaluated afresh every time).
constexpr int EVAL_TABLE_BITS = 13;
constexpr int EVAL_TABLE_SIZE = 1 << EVAL_TABLE_BITS;
constexpr int EVAL_STAMP_SHIFT = 6;  // below it the castling rights and the castled flags
struct alignas(64) EvalTableEntry {
    int8_t slotSquare[32];  // -1 for a captured piece; four to a word in the target's byte order
    Bitboard typeBits[3];   // plane b: the squares whose piece type has bit b (the type of each slot)
    int32_t stamp;          // the table's generation above EVAL_STAMP_SHIFT, castlingStateOf below
    int16_t positional[2];  // evaluateColor of White and Black
};
static_assert(sizeof(EvalTableEntry) == 64, "an entry is one cache line");
extern EvalTableEntry evalTable[EVAL_TABLE_SIZE];  // evaluate.cpp owns it

struct EvalCache {
    HashKey key;
    int32_t side;
    int32_t alpha;
    int32_t beta;
    int32_t score;
};
extern EvalCache evalCache;

// alpha and beta only decide the lazy exit and the cache.
int evaluate(int alpha, int beta);
// Forgets every positional score that evaluate has kept; buildPieceSquareTables calls it, since the
// scores read the king's table.
void clearEvaluationTable();
// Starts loading the table entry of the current position for an evaluate that follows soon, since the
// table is larger than the nearest caches.
inline void prefetchEvaluation() { __builtin_prefetch(&evalTable[position.key & (EVAL_TABLE_SIZE - 1)]); }
