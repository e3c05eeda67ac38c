#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr char ENGINE_NAME[] = "tavrik";
constexpr int FILE_NAME_SIZE = 1024;

// The data files beside the executable; each is empty when its path would not fit the buffer.
extern char gamesFileName[FILE_NAME_SIZE];
extern char bookFileName[FILE_NAME_SIZE];
extern char learnFileName[FILE_NAME_SIZE];
extern char logFileName[FILE_NAME_SIZE];
extern int32_t otherInstance;
extern int32_t forceMode;    // 1 after "force": opponent's moves are recorded without an answer
extern int32_t depthLimit;   // the deepest iteration a search may start ("sd", "go depth")

struct SearchResult;

// Writes the directory prefix of an invocation path into dir: up to and including the last backslash if
// there is one, else the last slash, else nothing. 1 when it fits into size bytes; 0 (dir empty) otherwise.
int deriveProgramDir(const char* invocationPath, char* dir, size_t size);
// Builds the four data-file names from the invocation path's directory, or from the running executable's
// when the invocation path has none (a bare name found through PATH); a name that would not fit stays empty.
void buildFileNames(const char* invocationPath);
// Appends one line to the log file; skipped silently when the file cannot be opened.
void appendLogLine(const char* line);
// The engine's side of both protocols. A search of the game position under the limits the time manager
// set; 0 when the side to move has no legal move.
int searchGamePosition(SearchResult* result, int useBook);
// Plays the engine's move on the game record; with answersOpponent set, the score goes to the resignation
// and learning rule for engineSide. 0 when the record is full and the move could not be recorded.
int playEngineMove(const SearchResult& result, int engineSide, int answersOpponent);
// The exit steps: the learn file saved (or the second-instance log line), the game appended.
void runExitSteps();
// Reads commands until "quit" or the end of input, in the protocol that the first line asks for (UCI
// after "uci", xboard otherwise).
void runCommandLoop();
// The whole life of the process: start-up, the command loop of the protocol that the first line asks
// for (UCI after "uci", xboard otherwise), the exit steps. Returns the exit status.
int runEngine(int argc, char** argv);
