#pragma once

// The engine's memory of positions across games and runs: book positions, root-search results and
// learned values. A position is found by its hash key and side to move and confirmed by its key text,
// so that colliding keys are never mixed up.

#include <cstddef>
#include <cstdint>

#include "position/types.h"

struct StoredPosition {
    int32_t score;
    int32_t learned;
    int32_t sideToMove;
    int32_t depth;
    int32_t recordSize;
    int32_t fromBook;
    StoredPosition* next;
    HashKey hashKey;
    char keyText[4];  // the key text and its NUL run on past the declared size, inside recordSize
};

// The learn file holds the in-memory image of each record, so the layout is fixed per build: `next` is
// 4 bytes on 32-bit x86 (where a 64-bit key is 4-aligned) and 8 bytes (or 4 and padding) elsewhere.
#if defined(__i386__)
static_assert(offsetof(StoredPosition, hashKey) == 28 && offsetof(StoredPosition, keyText) == 36);
static_assert(sizeof(StoredPosition) == 40);
#else
static_assert(offsetof(StoredPosition, hashKey) == 32 && offsetof(StoredPosition, keyText) == 40);
static_assert(sizeof(StoredPosition) == 48);
#endif
// A record is this base plus the length of its key text: the NUL and the spare bytes fit in the tail.
constexpr int STORED_POSITION_BASE = static_cast<int>(sizeof(StoredPosition));

constexpr int STORE_BUCKETS = 65536;
constexpr int KEY_TEXT_SIZE = 82;  // at most 81 characters and the NUL

extern StoredPosition* storeBuckets[STORE_BUCKETS];

// Writes the key text of the current position into buffer (at least KEY_TEXT_SIZE bytes).
void positionKeyText(char* buffer);
// The record of the current position, or null.
StoredPosition* storeLookup();
// The search's consultation: 1 and *value when the store decides the node, else 0.
int storeProbe(int depth, int alpha, int beta, int* value);
// Records a root search result for the current position.
void storeSearchResult(int score, int depth);
// Makes sure the current position has a record (for the book loader).
void storeAddBookPosition();
// A new, unlinked book record of the current position with this key text; null when memory runs out.
StoredPosition* storeNewEntry(const char* keyText);
// Empties every bucket and gives back the memory of every record and block.
void storeClear();
// A block of size bytes, aligned for records, that the store owns until storeClear (the learn file loads
// its records into one); null when memory runs out.
void* storeAllocateBlock(size_t size);
// Links a record at the head of the bucket of its hashKey.
void storeLink(StoredPosition* record);
