#pragma once

// Two direct-mapped tables, one per side to move, because the hash key leaves the side to move out.
// They are cleared at the start of every search, so nothing crosses from one move to the next. The clear
// writes nothing: an entry's index already tells the low bits of its position's key, so the key field
// holds the number of the search that stored it there instead, and an entry of an earlier search reads as
// the empty entry a zeroed table would hold (no key matches it, its depth is 0).
//
// An entry is 16 bytes, so that none straddles two cache lines and the tables take two thirds of the
// memory of 24-byte entries: the bound and the depth ride in bits of the move that no move uses.

#include <cstddef>
#include <cstdint>

#include "position/position.h"
#include "position/types.h"

constexpr int BOUND_UPPER = 1;
constexpr int BOUND_LOWER = 2;
constexpr int BOUND_EXACT = 3;

// The bits of a move that no move sets: between the piece (bits 12 to 14) and the flags (from bit 27).
constexpr int TT_BOUND_SHIFT = 15;  // two bits
constexpr int TT_DEPTH_SHIFT = 17;  // ten bits
constexpr Move TT_PACKED_BITS = Move{0xfff} << TT_BOUND_SHIFT;
static_assert((TT_PACKED_BITS & (MOVE_OO | MOVE_OOO | MOVE_EP | MOVE_CAPTURE | MOVE_PROMOTION)) == 0 &&
                  (TT_PACKED_BITS & 0x7fffu) == 0,
              "the bound and the depth share no bit with a move");
static_assert(MAX_ITERATION_DEPTH < 1 << 10, "every depth fits the ten bits");

struct TTEntry {
    HashKey key;  // the position's key above the index bits, the storing search's number in them
    int32_t score;
    Move packed;  // the move, with the bound and the depth in TT_PACKED_BITS

    Move move() const { return packed & ~TT_PACKED_BITS; }
    int32_t bound() const { return static_cast<int32_t>((packed >> TT_BOUND_SHIFT) & 3); }
    int32_t depth() const { return static_cast<int32_t>((packed >> TT_DEPTH_SHIFT) & 0x3ff); }
};
static_assert(sizeof(TTEntry) == 16, "an entry is 16 bytes");
// Sizes in megabytes are counted at 24 bytes an entry, so that every size a front end asks for gives the
// same number of entries, and the same searches, as tables of 24-byte entries did.
constexpr size_t TT_ACCOUNTED_ENTRY_BYTES = 24;
#ifdef TAVRIK_FUZZ_BUILD
constexpr int TT_BITS = 10;  // fuzzing: every one of many short searches clears the tables
#else
constexpr int TT_BITS = 19;
#endif
constexpr int TT_SIZE = 1 << TT_BITS;  // entries per table unless the front end asks for another size
constexpr int TT_DEFAULT_MEGABYTES = static_cast<int>((2 * TT_ACCOUNTED_ENTRY_BYTES << TT_BITS) >> 20);
#ifdef TAVRIK_FUZZ_BUILD
constexpr int TT_MAX_MEGABYTES = 16;  // fuzzing runs under a memory limit
#else
// A 32-bit process has too little address space for more.
constexpr int TT_MAX_MEGABYTES = sizeof(void*) == 4 ? 1024 : 65536;
#endif

extern TTEntry* transpositionTable[2];   // one table per side to move; tt.cpp owns it
extern HashKey ttIndexMask;              // entries per table - 1
extern HashKey transpositionGeneration;  // the number of the current search, 1 to ttIndexMask

// Allocates the table of one side to move; 0 when the allocator refuses.
int allocateTranspositionTable(int color);
// Replaces both tables by the largest empty ones (a power of two entries each) that would fit into
// megabytes together at TT_ACCOUNTED_ENTRY_BYTES an entry; 0 when the allocator refuses, and the tables
// stay as they were.
int resizeTranspositionTables(int megabytes);
// Empties both tables: every entry then reads as depth 0, so no probe matches until the search stores.
void clearTranspositionTables();
// The key field of an entry stored for the current position now.
inline HashKey storedKeyOfPosition() { return (position.key & ~ttIndexMask) | transpositionGeneration; }
// The depth an entry has for the probes and the store: 0 for one of an earlier search.
inline int32_t storedDepth(const TTEntry& e) {
    return (e.key & ttIndexMask) == transpositionGeneration ? e.depth() : 0;
}
// The stored move of the current position for searchPv, or 0.
Move probeTranspositionMove(int depth, int beta);
// 1 and *score when the stored bound decides a zero-window node at once.
int probeTranspositionCut(int depth, int alpha, int beta, int* score);
// Starts loading the entry of the current position, so that the probe of the node about to be searched
// finds it in the cache.
inline void prefetchTransposition() { __builtin_prefetch(&transpositionTable[position.side][position.key & ttIndexMask]); }
// Stores a finished node unless the entry holds a deeper result.
void storeTransposition(int alpha, Move bestMove, int depth, int beta);
