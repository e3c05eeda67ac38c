#pragma once

#include <cstdint>

#include "driver/data_files.h"

extern int32_t otherInstance;
extern int32_t forceMode;   // 1 after "force": opponent's moves are recorded without an answer
extern int32_t depthLimit;  // the deepest iteration a search may start ("sd", "go depth")

struct SearchResult;

// The engine's side of both protocols. A search of the game position under the limits the time manager
// set; 0 when the side to move has no legal move.
int searchGamePosition(SearchResult* result, int useBook);
// Plays the engine's move on the game record; with answersOpponent set, the score goes to the resignation
// and learning rule for engineSide. 0 when the record is full and the move could not be recorded.
int playEngineMove(const SearchResult& result, int engineSide, int answersOpponent);
// The exit steps: the learn file saved (or the second-instance log line), the game appended.
void runExitSteps();
// Builds every start-up table in its fixed order: the position's tables and hash keys (the order of the
// random draws is observable), the transposition tables, then the piece-square tables. Exits the process
// with an error line when a table cannot be allocated.
void initTables();
// The start-up steps: signals, the instance test, unbuffered streams, the tables, the start position, the
// banner, the data-file names and what the engine knows (learn file, else book).
void startEngine(int argc, char** argv);
