#pragma once

// Writes every pseudo-legal move of the side to move into the list of ply searchPly, in the fixed order;
// 1 on success, 0 (and an empty list) when the side to move could capture the opposing king.
int generateMoves();
// The square a pawn of the side to move may take en passant on, or 0. Within a game the target comes from
// the double step that led here; only a freshly set-up position uses the set-up's square.
int enPassantTarget(int side);
