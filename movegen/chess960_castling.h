#pragma once

// Castling in Chess960: the king on its start square takes its own rook, and both land on the standard
// squares (king g/c, rook f/d). The move word carries the king's square as from and the rook's as to, with
// MOVE_OO or MOVE_OOO; its board conditions and attack tests come from the tables the set-up filled, so a
// standard game never reaches this code. The functions stay out of line: inlined, their loops would crowd
// the registers of the standard castling code that calls them.

#include "position/types.h"

// Writes the side to move's castling moves whose board conditions hold (rights, king and rook in place,
// the squares between empty) from moveList[index] on, king side first; returns the index after them.
[[gnu::noinline]] int writeChess960Castlings(int index);
// 1 when m is a Chess960 castling move the side to move may play now: the board conditions, and no
// square the king stands on, crosses or reaches attacked (with the castling rook already lifted).
[[gnu::noinline]] int chess960CastlingIsLegal(Move m);
// The number of legal Chess960 castling moves of the side to move.
[[gnu::noinline]] int countChess960Castlings();
