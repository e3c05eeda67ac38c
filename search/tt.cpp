#include "search/tt.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>

#include "position/position.h"

TTEntry* transpositionTable[2];
HashKey transpositionGeneration = 1;  // the zeroed tables hold number 0

static TTEntry& entryOfPosition() { return transpositionTable[position.side][position.key & TT_INDEX_MASK]; }

// Probes land anywhere in the 24 MB of the two tables: on 4 KB pages nearly every one misses the address
// cache as well, so the tables are aligned for the system's large pages and asked to use them.
constexpr size_t LARGE_PAGE_BYTES = size_t{2} << 20;
constexpr size_t TABLE_BYTES = size_t{TT_SIZE} * sizeof(TTEntry);
// Small tables (the fuzz build's) are not a whole number of large pages: they are only line-aligned.
constexpr size_t TABLE_ALIGNMENT = TABLE_BYTES % LARGE_PAGE_BYTES == 0 ? LARGE_PAGE_BYTES : 64;
static_assert(TABLE_BYTES % TABLE_ALIGNMENT == 0, "aligned_alloc needs a whole number of alignment units");

int allocateTranspositionTable(int color) {
    void* block = std::aligned_alloc(TABLE_ALIGNMENT, TABLE_BYTES);
    if (block == nullptr) return 0;
#if defined(MADV_HUGEPAGE)
    madvise(block, TABLE_BYTES, MADV_HUGEPAGE);
#endif
    std::memset(block, 0, TABLE_BYTES);  // valid (empty) from the start
    transpositionTable[color] = static_cast<TTEntry*>(block);
    return 1;
}

void clearTranspositionTables() {
    if (++transpositionGeneration <= TT_INDEX_MASK) return;
    // The numbers have come round: zeroed, every entry holds number 0 again, which is never current.
    for (TTEntry* table : transpositionTable)
        if (table != nullptr) std::memset(static_cast<void*>(table), 0, TT_SIZE * sizeof(TTEntry));
    transpositionGeneration = 1;
}

// A key that matches is one of the current search, so the depth needs no test of the number.
Move probeTranspositionMove(int depth, int beta) {
    const TTEntry& e = entryOfPosition();
    if (e.key != storedKeyOfPosition() || e.depth < depth) return 0;
    if (e.bound == BOUND_EXACT || (e.bound == BOUND_LOWER && e.score >= beta)) return e.move;
    return 0;
}

int probeTranspositionCut(int depth, int alpha, int beta, int* score) {
    const TTEntry& e = entryOfPosition();
    if (e.key != storedKeyOfPosition() || e.depth < depth) return 0;
    if ((e.bound == BOUND_UPPER && e.score <= alpha) || e.bound == BOUND_EXACT ||
        (e.bound == BOUND_LOWER && e.score >= beta)) {
        *score = e.score;
        return 1;
    }
    return 0;
}

void storeTransposition(int alpha, Move bestMove, int depth, int beta) {
    TTEntry& e = entryOfPosition();
    if (depth < storedDepth(e)) return;
    e.key = storedKeyOfPosition();
    e.score = alpha;
    e.bound = bestMove == 0 ? BOUND_UPPER : (alpha < beta ? BOUND_EXACT : BOUND_LOWER);
    e.depth = depth;
    e.move = bestMove;
}
