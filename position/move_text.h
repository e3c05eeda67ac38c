#pragma once

// The coordinate names of squares and moves, as the protocols, the book and the tools write and read them.

#include <cstdint>

#include "position/types.h"

inline constexpr const char* squareNames[64] = {
    "a8", "b8", "c8", "d8", "e8", "f8", "g8", "h8", "a7", "b7", "c7", "d7", "e7", "f7", "g7", "h7",
    "a6", "b6", "c6", "d6", "e6", "f6", "g6", "h6", "a5", "b5", "c5", "d5", "e5", "f5", "g5", "h5",
    "a4", "b4", "c4", "d4", "e4", "f4", "g4", "h4", "a3", "b3", "c3", "d3", "e3", "f3", "g3", "h3",
    "a2", "b2", "c2", "d2", "e2", "f2", "g2", "h2", "a1", "b1", "c1", "d1", "e1", "f1", "g1", "h1"};

// 1: Chess960 castling moves are written O-O and O-O-O (xboard's form) rather than as the king taking its
// own rook (UCI's form). Standard castling is always the king's two-square step.
extern int32_t castlingAsWords;

// Sets castlingAsWords (0 or 1).
void setCastlingAsWords(int words);
// The square named by the first two characters of text (case-sensitive), or -1.
int squareFromName(const char* text);
// Writes the coordinate text of m (at most 5 characters and a NUL) into buffer and returns it.
char* moveToText(Move m, char* buffer);
