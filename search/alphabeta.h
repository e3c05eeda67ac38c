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
// 1 (a plain search): the root records, orders and prints every new best move as it finds it. 0 while the
// root searches several lines or a line without the earlier lines' moves: it then only writes the line,
// and the caller records and reports each line when its search is done.
extern int32_t rootReports;

// Full-window search; line receives the node's principal variation from index searchPly on.
int searchPv(int alpha, int beta, int depth, int inCheck, Move* line, Move* bestMoveOut);
// Zero-window search (beta = alpha + 1) with the pruning; afterNull is 1 for the reply to a null move.
int searchScout(int alpha, int beta, int depth, int inCheck, Move* line, int afterNull);
void copyPv(Move* line, const Move* childLine, Move m);
