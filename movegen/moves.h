#pragma once

// Writes every pseudo-legal move of the side to move into the list of ply searchPly, in the fixed order;
// 1 on success, 0 (and an empty list) when the side to move could capture the opposing king.
int generateMoves();
