#pragma once

#include <cstdint>

#include "position/types.h"

extern Move prevPv[PLY_ENTRIES];
extern Move currentPv[PLY_ENTRIES];
extern Move lastPv[PLY_ENTRIES];
extern Move olderPv[PLY_ENTRIES];
extern int32_t rootSearchCount;
extern int32_t rootDepth;
extern int32_t rootBestScore;
extern int32_t rootBestDepth;
// The root move being searched and its number among the legal moves of this iteration (for progress reports).
extern int32_t rootMoveNumber;
extern Move rootMoveSearched;
extern int32_t reversiblePlies;
extern int32_t nullMoveGate;
extern int32_t inNullMove;
extern int32_t reducedSearch;

// Full-window search; line receives the node's principal variation from index searchPly on.
int searchPv(int alpha, int beta, int depth, int inCheck, Move* line, Move* bestMoveOut);
// Zero-window search (beta = alpha + 1) with the pruning; afterNull is 1 for the reply to a null move.
int searchScout(int alpha, int beta, int depth, int inCheck, Move* line, int afterNull);
void copyPv(Move* line, const Move* childLine, Move m);
// The root of a search of several lines: one pass over the root list that keeps the wanted best moves
// with exact scores, best first, in scores and lines (0-terminated, each from its root move on). A move is
// tested against the score of the last line kept and searched with the full window above it when it beats
// it. Returns how many lines were kept (fewer when the list is shorter), or 0 when the search was stopped.
int searchRootLines(int depth, int wanted, int32_t* scores, Move (*lines)[LINE_SIZE]);
