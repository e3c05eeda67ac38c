#pragma once

#include "position/types.h"

// 1 when m is a castling move that the side to move may play now (rights, board and attacks).
int castlingIsLegal(Move m);
// Reduces the full list of ply searchPly to the legal moves, keeping their order; 0 when the side to
// move could capture the opposing king, else 1 (the list may be empty: mate or stalemate).
int generateLegalMoves();
