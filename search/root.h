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

constexpr int MULTI_PV_LIMIT = 64;     // the most lines the root searches at once
constexpr int ROOT_MOVES_LIMIT = 256;  // more than any position has legal moves

// The limits of one search besides its clock, filled by the reader that starts it and left alone by think;
// clearRootLimits puts back the plain search (every move, no mate limit, a forced move played at once).
struct RootLimits {
    int32_t moveCount;  // 0: every legal move; else only moves[0 .. moveCount - 1] (legal, distinct)
    Move moves[ROOT_MOVES_LIMIT];
    int32_t mateMoves;         // 0: none; N: the search ends once it finds a mate in N moves or fewer
    int32_t searchForcedMove;  // 1: a lone legal move is searched and reported like any other (analysis)
};
extern RootLimits rootLimits;
// 1 when the last search ended because it found the mate that rootLimits.mateMoves asked for.
extern int32_t mateLimitMet;

// One line of the root: its score for the side to move, the depth it was searched to, its moves from the
// root on (0-terminated).
struct RootLine {
    int32_t score;
    int32_t depth;
    Move moves[LINE_SIZE];
};
// The lines the root searches ("MultiPV", 1 to MULTI_PV_LIMIT); 1 is the plain search.
extern int32_t multiPv;
// After think: the lines of the last complete iteration, best first (line 0 holds the move played, also
// in a plain search, where it is the single line); rootLineCount of them, 0 after a book or forced move.
extern int32_t rootLineCount;
extern RootLine rootLines[MULTI_PV_LIMIT];

// Puts back the plain search's limits.
void clearRootLimits();

// 1 while a UCI front end analyses ("UCI_AnalyseMode"): the book is never asked.
extern int32_t analyseMode;
// 1 when the move of the last think came from the book, unsearched.
extern int32_t bookMoveChosen;
// "UCI_AnalyseMode", "MultiPV"; "UCI_LimitStrength" and "UCI_Elo", the strength level (search/strength.h).
constexpr int ROOT_OPTION_COUNT = 4;
extern const EngineOption rootOptions[ROOT_OPTION_COUNT];

// Finds the move to play in the current position; 1 with result filled, 0 when there is no legal move.
// maxDepth caps the iterations (the engine plays with MAX_ITERATION_DEPTH); useBook 0 never asks the book
// (analysis, or a front end that keeps its own book).
int think(SearchResult* result, int maxDepth = MAX_ITERATION_DEPTH, int useBook = 1);
// Everything a search starts from: the clock, the random seed, rebuilt piece-square tables, cleared
// tables and lines, the null-move gate and the count of reversible plies behind the game position.
void prepareSearch();
void setSearchResult(SearchResult* result, int score, int depth, int elapsed, Move move, const Move* line);
