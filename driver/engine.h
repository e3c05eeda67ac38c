#pragma once

#include <cstdint>

// The data files beside the executable; each is empty when its path would not fit the buffer.
extern char gamesFileName[1024];
extern char bookFileName[1024];
extern char learnFileName[1024];
extern char logFileName[1024];
extern int32_t otherInstance;
extern int32_t forceMode;

// Appends one line to the log file; skipped silently when the file cannot be opened.
void appendLogLine(const char* line);
// The whole life of the process: start-up, the command loop on standard input, the exit steps.
// Returns the exit status.
int runEngine(int argc, char** argv);
