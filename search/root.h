#pragma once

#include <cstdint>

#include "position/types.h"

struct SearchResult {
    int32_t score;
    int32_t depth;
    int32_t elapsed;
    Move pv[9];
    Move move;
};

constexpr int ROOT_WINDOW = 1000000;
constexpr int MATE_AT_ONCE = 999998;  // the root score of a move that mates at once
// Percent chance (plus 10) of asking the book, by full moves played, capped at the twelfth.
inline constexpr int bookChanceTable[12] = {90, 85, 80, 75, 60, 55, 50, 45, 40, 35, 30, 25};

// 1 while a UCI front end analyses ("UCI_AnalyseMode"): the book is never asked.
extern int32_t analyseMode;
// 1 when the move of the last think came from the book, unsearched.
extern int32_t bookMoveChosen;
constexpr int ROOT_OPTION_COUNT = 1;
extern const EngineOption rootOptions[ROOT_OPTION_COUNT];

// Finds the move to play in the current position; 1 with result filled, 0 when there is no legal move.
// maxDepth caps the iterations (the engine plays with MAX_ITERATION_DEPTH); useBook 0 never asks the book
// (analysis, or a front end that keeps its own book).
int think(SearchResult* result, int maxDepth = MAX_ITERATION_DEPTH, int useBook = 1);
// Everything a search starts from: the clock, the random seed, rebuilt piece-square tables, cleared
// tables and lines, the null-move gate and the count of reversible plies behind the game position.
void prepareSearch();
void setSearchResult(SearchResult* result, int score, int depth, int elapsed, Move move, const Move* line);
