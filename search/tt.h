#pragma once

// Two direct-mapped tables, one per side to move, because the hash key leaves the side to move out.
// They are cleared at the start of every search, so nothing crosses from one move to the next. The clear
// writes nothing: an entry's index already tells the low bits of its position's key, so the key field
// holds the number of the search that stored it there instead, and an entry of an earlier search reads as
// the empty entry a zeroed table would hold (no key matches it, its depth is 0).

#include <cstdint>

#include "position/position.h"
#include "position/types.h"

struct TTEntry {
    HashKey key;  // the position's key above the index bits, the storing search's number in them
    int32_t score;
    int32_t bound;
    int32_t depth;
    Move move;
};
static_assert(sizeof(TTEntry) == 24, "the table size is 524288 entries of 24 bytes");

constexpr int BOUND_UPPER = 1;
constexpr int BOUND_LOWER = 2;
constexpr int BOUND_EXACT = 3;
#ifdef TAVRIK_FUZZ_BUILD
constexpr int TT_BITS = 10;  // fuzzing: every one of many short searches clears the tables
#else
constexpr int TT_BITS = 19;
#endif
constexpr int TT_SIZE = 1 << TT_BITS;  // entries per table unless the front end asks for another size
constexpr int TT_DEFAULT_MEGABYTES = static_cast<int>((2 * sizeof(TTEntry) << TT_BITS) >> 20);
#ifdef TAVRIK_FUZZ_BUILD
constexpr int TT_MAX_MEGABYTES = 16;  // fuzzing runs under a memory limit
#else
// A 32-bit process has too little address space for more.
constexpr int TT_MAX_MEGABYTES = sizeof(void*) == 4 ? 1024 : 65536;
#endif

extern TTEntry* transpositionTable[2];   // one table per side to move; tt.cpp owns it
extern HashKey ttIndexMask;              // entries per table - 1
extern HashKey transpositionGeneration;  // the number of the current search, 1 to ttIndexMask

constexpr int TT_OPTION_COUNT = 2;
extern const EngineOption ttOptions[TT_OPTION_COUNT];  // "Hash" (megabytes of both tables), "Clear Hash"

// Allocates the table of one side to move; 0 when the allocator refuses.
int allocateTranspositionTable(int color);
// Replaces both tables by the largest empty ones (a power of two entries each) that fit into megabytes
// together; 0 when the allocator refuses, and the tables stay as they were.
int resizeTranspositionTables(int megabytes);
// Empties both tables: every entry then reads as depth 0, so no probe matches until the search stores.
void clearTranspositionTables();
// The key field of an entry stored for the current position now.
inline HashKey storedKeyOfPosition() { return (position.key & ~ttIndexMask) | transpositionGeneration; }
// The depth an entry has for the probes and the store: 0 for one of an earlier search.
inline int32_t storedDepth(const TTEntry& e) {
    return (e.key & ttIndexMask) == transpositionGeneration ? e.depth : 0;
}
// The stored move of the current position for searchPv, or 0.
Move probeTranspositionMove(int depth, int beta);
// 1 and *score when the stored bound decides a zero-window node at once.
int probeTranspositionCut(int depth, int alpha, int beta, int* score);
// Starts loading the entry of the current position, so that the probe of the node about to be searched
// finds it in the cache; an entry may straddle two cache lines, so both ends are asked for.
inline void prefetchTransposition() {
    const TTEntry* e = &transpositionTable[position.side][position.key & ttIndexMask];
    __builtin_prefetch(e);
    __builtin_prefetch(reinterpret_cast<const char*>(e + 1) - 1);
}
// Stores a finished node unless the entry holds a deeper result.
void storeTransposition(int alpha, Move bestMove, int depth, int beta);
