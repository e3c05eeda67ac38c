#pragma once

// The UCI protocol: its command loop, options, "go" and its limits, pondering, and the input a running
// search acts on ("stop", "ponderhit", "isready", "quit").

#include "position/types.h"

constexpr int UCI_OPTION_COUNT = 1;
extern const EngineOption uciOptions[UCI_OPTION_COUNT];  // "Ponder": the front end's, nothing to apply

// The command loop after the opening "uci", until "quit" or the end of input.
void runUci();
// Handles one UCI command line; 0 after "quit".
int handleUciLine(char* line);
// Back to the state of a process that has read no command (tests, and the command fuzz target).
void resetUci();
