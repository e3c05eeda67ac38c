#pragma once

// The static evaluation from the side to move's point of view, in centipawns.

#include <cstdint>

#include "position/position.h"
#include "position/types.h"

// The positional scores of both colours depend on the pieces, the order of their slots (the pass runs in
// slot order, and its counters and truncations follow it), the castling rights and whether each colour
// has castled, and on nothing else: not on the side to move, nor on the window. A position reached again
// (in the next iteration, by a transposition, after a null move) finds them here. The entry is checked
// against all of that, so a stored score is the one a fresh pass would give, bit for bit.
constexpr int EVAL_TABLE_BITS = 13;
constexpr int EVAL_TABLE_SIZE = 1 << EVAL_TABLE_BITS;
struct EvalTableEntry {
    int8_t slotSquare[32];  // -1 for a captured piece, as in the position
    Bitboard pieces[5];     // pawns to queens; the remaining slot squares hold the kings
    int32_t castlingState;  // castling rights and the castled flags, as castlingStateOf packs them
    int32_t generation;     // entries of an earlier generation are empty
    int32_t positional[2];  // evaluateColor of White and Black
};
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
// table is larger than the nearest caches; an entry may straddle two cache lines, so both ends are asked for.
inline void prefetchEvaluation() {
    const EvalTableEntry* e = &evalTable[position.key & (EVAL_TABLE_SIZE - 1)];
    __builtin_prefetch(e);
    __builtin_prefetch(reinterpret_cast<const char*>(e + 1) - 1);
}
