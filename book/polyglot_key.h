#pragma once

// The key under which polyglot books file a position. It is a Zobrist key of its own, drawn from the
// format's published table, so it shares nothing with the engine's HashKey: it covers the side to move,
// the castling rights and an en-passant capture that a pawn could make, which the engine's key leaves out.

#include <cstdint>

// The polyglot key of the current position.
uint64_t polyglotKey();
// The polyglot number of a square (a1 0 to h8 63, rank by rank from the 1st), from the engine's numbering.
inline int polyglotSquare(int sq) { return sq ^ 56; }
