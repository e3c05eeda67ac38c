#pragma once

#include "position/types.h"

// Plays a pseudo-legal move (0 is the null move) and writes history entry historyIndex().
void makeMove(Move m);
// Takes back m, which must be the last move made and not yet taken back.
void unmakeMove(Move m);
