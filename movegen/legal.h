#pragma once

#include "position/types.h"

// What the legal test needs to know of the side to move once per list: the pieces giving check and the
// own pieces that stand alone between their king and an enemy slider.
struct LegalityFacts {
    Bitboard checkers;
    Bitboard pinned;
};

// 1 when m is a castling move that the side to move may play now (rights, board and attacks).
int castlingIsLegal(Move m);
// The checkers and pinned pieces of the side to move in the current position.
LegalityFacts findLegalityFacts();
// 1 when the pseudo-legal move m of the side to move leaves its king unattacked; facts must describe the
// current position. En-passant captures and castling are made and unmade to find out.
int moveIsLegal(Move m, const LegalityFacts& facts);
// Reduces the full list of ply searchPly to the legal moves, keeping their order; 0 when the side to
// move could capture the opposing king, else 1 (the list may be empty: mate or stalemate).
int generateLegalMoves();
