#pragma once

// Two counters of the legal-move tree: the plain one walks every node above the last ply, which it counts
// from bitboards without listing it; the fast one counts the same way and remembers the totals of the
// subtrees it has counted, so that a position reached again by another move order is not walked twice. The
// engine's key leaves out the side to move, castling and en passant, so the table's key adds its own values
// for them.

#include <cstdint>

#include "position/types.h"

// The deepest tree the move stack and the history arrays can hold.
constexpr int PERFT_DEPTH_LIMIT = SEARCH_PLY_LIMIT;

// One remembered subtree: the position's full key, and its leaf count shifted up by 8 over the depth.
struct PerftEntry {
    uint64_t key;
    uint64_t countAndDepth;
};

// A table of 2^n entries, zeroed (a zero entry has depth 0 and never matches), owned by the caller.
struct PerftTable {
    PerftEntry* entries;
    uint64_t mask;  // entry count - 1
};

// Number of leaves of the legal-move tree of the given depth (0 to PERFT_DEPTH_LIMIT) below the current
// position; 1 at depth 0, 0 when the side to move could capture the opposing king. Leaves the position
// and searchPly as they were.
uint64_t perft(int depth);
// The same count as perft, reading and filling the table.
uint64_t perftWithTable(int depth, PerftTable& table);
// The length of the list generateLegalMoves would write (0 when it would return 0), writing nothing.
int countLegalMoves();
// The key of the current position for the table: pieces, side to move, castling rights and the
// en-passant capture the generator would write.
uint64_t perftKey();
