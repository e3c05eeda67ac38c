#pragma once

#include <cstdint>

#include "position/types.h"

extern Move killer1[PLY_ENTRIES];
extern Move killer2[PLY_ENTRIES];
extern int32_t historyTable[32][64];  // by slot of the moving piece and destination square

// Writes moveScore for moveList entries first..last (both included).
void scoreMoves(Move hashMove, Move killerA, Move killerB, Move pvMove, Move olderPvMove, int first,
                int last);
// The scores of scoreMoves for selectNextScoredMove: the exchange of a capture is left for the selection
// to work out when the capture could be the next move taken. The list must be taken with
// selectNextScoredMove only, and the position must be the same at every selection.
void scoreMovesForSelection(Move hashMove, Move killerA, Move killerB, Move pvMove, Move olderPvMove,
                            int first, int last);
// Exchange evaluation on sq for colour c against a piece of type t that the other colour just put there;
// pieces whose colorAt is marked NO_COLOR count as used in the exchange already.
int exchangeValue(int alpha, int beta, int sq, int c, int t, int32_t gained[2]);
void clearHistoryTable();
void halveHistoryTable();
// Killer and history update for move m that raised alpha at ply searchPly with score score.
void updateKillersAndHistory(Move m, Move prev, int score);
// Moves the best-scored entry of i..end-1 to position i (first of equal scores wins) and returns it.
Move selectNextMove(int i, int end);
// selectNextMove for a list scored by scoreMovesForSelection: the same move at the same place, and entry
// i then holds the score scoreMoves gives it (the entries behind it may still hold bounds).
Move selectNextScoredMove(int i, int end);
