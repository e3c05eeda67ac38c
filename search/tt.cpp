#include "search/tt.h"

#include <cstdlib>
#include <cstring>

#include "position/position.h"

TTEntry* transpositionTable[2];

constexpr HashKey TT_INDEX_MASK = TT_SIZE - 1;

static TTEntry& entryOfPosition() { return transpositionTable[position.side][position.key & TT_INDEX_MASK]; }

int allocateTranspositionTable(int color) {
    // calloc: the table is valid (empty) from the start, and the pages are only touched when cleared.
    void* block = std::calloc(TT_SIZE, sizeof(TTEntry));
    if (block == nullptr) return 0;
    transpositionTable[color] = static_cast<TTEntry*>(block);
    return 1;
}

void clearTranspositionTables() {
    for (TTEntry* table : transpositionTable)
        if (table != nullptr) std::memset(static_cast<void*>(table), 0, TT_SIZE * sizeof(TTEntry));
}

Move probeTranspositionMove(int depth, int beta) {
    const TTEntry& e = entryOfPosition();
    if (e.key != position.key || e.depth < depth) return 0;
    if (e.bound == BOUND_EXACT || (e.bound == BOUND_LOWER && e.score >= beta)) return e.move;
    return 0;
}

int probeTranspositionCut(int depth, int alpha, int beta, int* score) {
    const TTEntry& e = entryOfPosition();
    if (e.key != position.key || e.depth < depth) return 0;
    if ((e.bound == BOUND_UPPER && e.score <= alpha) || e.bound == BOUND_EXACT ||
        (e.bound == BOUND_LOWER && e.score >= beta)) {
        *score = e.score;
        return 1;
    }
    return 0;
}

void storeTransposition(int alpha, Move bestMove, int depth, int beta) {
    TTEntry& e = entryOfPosition();
    if (depth < e.depth) return;
    e.key = position.key;
    e.score = alpha;
    e.bound = bestMove == 0 ? BOUND_UPPER : (alpha < beta ? BOUND_EXACT : BOUND_LOWER);
    e.depth = depth;
    e.move = bestMove;
}
