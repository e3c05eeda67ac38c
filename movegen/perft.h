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

// What the counters count: the moves of the engine's own generator, which promotes to a queen or a knight
// only, or every legal move, a promotion to each of the four pieces, as published perft tables count.
constexpr int PERFT_ENGINE_MOVES = 0;
constexpr int PERFT_ALL_MOVES = 1;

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
// position, counting the moves given (PERFT_ENGINE_MOVES or PERFT_ALL_MOVES); 1 at depth 0, 0 when the
// side to move could capture the opposing king. Leaves the position and searchPly as they were.
uint64_t perft(int depth, int moves = PERFT_ENGINE_MOVES);
// The same count as perft, reading and filling the table; one table serves one kind of count only.
uint64_t perftWithTable(int depth, PerftTable& table, int moves = PERFT_ENGINE_MOVES);
// The number of legal moves of the kind given (0 when the side to move could capture the opposing king),
// writing nothing: for PERFT_ENGINE_MOVES the length of the list generateLegalMoves would write.
int countLegalMoves(int moves = PERFT_ENGINE_MOVES);
// The same promotion to another piece type (ROOK or BISHOP): the move the engine's list leaves out.
Move underPromotion(Move queenPromotion, int type);
// The key of the current position for the table: pieces, side to move, castling rights and the
// en-passant capture the generator would write.
uint64_t perftKey();
