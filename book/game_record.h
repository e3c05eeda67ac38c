#pragma once

// The moves of the game on the board, each with the stored position it was played in (learning and the
// games file speak of those). Reading a book line plays its moves through the same record.

#include "position/types.h"

// Records and plays game move m; 1 on success, 0 when the record already holds GAME_PLY_LIMIT moves.
int pushGameMove(Move m);
// Takes back the last game move, if any ("undo").
void undoGameMove();
// Takes back the last game move and forgets it, so that "redo" cannot bring it back (a move the engine
// only expected, when the opponent played another).
void dropLastGameMove();
// Replays the next recorded game move, if any ("redo").
void redoGameMove();
// 1 when the current position repeats for the third time among positions reached by game moves, or
// after more than 100 reversible plies. Expects searchPly 0.
int isRepetition();
