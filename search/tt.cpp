#include "search/tt.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "position/position.h"

TTEntry* transpositionTable[2];
HashKey ttIndexMask = TT_SIZE - 1;
HashKey transpositionGeneration = 1;  // the zeroed tables hold number 0

static TTEntry& entryOfPosition() { return transpositionTable[position.side][position.key & ttIndexMask]; }

// Probes land anywhere in the 24 MB of the two tables: on 4 KB pages nearly every one misses the address
// cache as well, so the tables are aligned for the system's large pages and asked to use them.
constexpr size_t LARGE_PAGE_BYTES = size_t{2} << 20;
constexpr size_t TABLE_BYTES = size_t{TT_SIZE} * sizeof(TTEntry);

static size_t tableBytes() { return static_cast<size_t>(ttIndexMask + 1) * sizeof(TTEntry); }

// A zeroed table of the given size, aligned for large pages where it is a whole number of them (small
// tables, the fuzz build's, are only page-aligned). Fresh anonymous pages read as zero and cost nothing
// until they are written, so no clearing pass is needed, and a process that never searches (the perft
// tool) never pays for its tables.
static TTEntry* allocateTable(size_t bytes) {
    const size_t slack = bytes % LARGE_PAGE_BYTES == 0 ? LARGE_PAGE_BYTES : 0;
    void* block = mmap(nullptr, bytes + slack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) return nullptr;
    char* start = static_cast<char*>(block);
    if (slack != 0) {
        // Keep the aligned part and give back the pages before and after it.
        const size_t head =
            (LARGE_PAGE_BYTES - reinterpret_cast<uintptr_t>(start) % LARGE_PAGE_BYTES) % LARGE_PAGE_BYTES;
        if (head != 0) munmap(start, head);
        if (slack - head != 0) munmap(start + head + bytes, slack - head);
        start += head;
    }
#if defined(MADV_HUGEPAGE)
    madvise(start, bytes, MADV_HUGEPAGE);
#endif
    return reinterpret_cast<TTEntry*>(start);
}

static void releaseTable(TTEntry* table, size_t bytes) {
    if (table != nullptr) munmap(table, bytes);
}

int allocateTranspositionTable(int color) {
    TTEntry* table = allocateTable(TABLE_BYTES);
    if (table == nullptr) return 0;
    transpositionTable[color] = table;
    return 1;
}

int resizeTranspositionTables(int megabytes) {
    if (megabytes < 1) return 0;
    int bits = 0;
    while ((2 * sizeof(TTEntry) << (bits + 1)) <= (static_cast<size_t>(megabytes) << 20)) bits++;
    size_t bytes = sizeof(TTEntry) << bits;
    if (bits == 0) return 0;
    TTEntry* tables[2] = {allocateTable(bytes), allocateTable(bytes)};
    if (tables[0] == nullptr || tables[1] == nullptr) {
        releaseTable(tables[0], bytes);
        releaseTable(tables[1], bytes);
        return 0;
    }
    for (int color = 0; color < 2; ++color) {
        releaseTable(transpositionTable[color], tableBytes());
        transpositionTable[color] = tables[color];
    }
    ttIndexMask = (HashKey{1} << bits) - 1;
    transpositionGeneration = 1;  // the new tables are zeroed
    return 1;
}

void clearTranspositionTables() {
    if (++transpositionGeneration <= ttIndexMask) return;
    // The numbers have come round: zeroed, every entry holds number 0 again, which is never current.
    for (TTEntry* table : transpositionTable)
        if (table != nullptr) std::memset(static_cast<void*>(table), 0, tableBytes());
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

static int applyHashSize(int64_t megabytes, const char*, char* message, int messageSize) {
    if (resizeTranspositionTables(static_cast<int>(megabytes))) return 1;
    std::snprintf(message, static_cast<size_t>(messageSize),
                  "Hash: not enough memory for that size; unchanged");
    return 0;
}

static int applyClearHash(int64_t, const char*, char*, int) {
    clearTranspositionTables();
    return 1;
}

const EngineOption ttOptions[TT_OPTION_COUNT] = {
    {"Hash", OPTION_SPIN, TT_DEFAULT_MEGABYTES, 1, TT_MAX_MEGABYTES, nullptr, "megabytes", 1, applyHashSize},
    {"Clear Hash", OPTION_BUTTON, 0, 0, 0, nullptr, nullptr, 0, applyClearHash},
};
