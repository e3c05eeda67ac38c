#pragma once

// The xboard protocol: its command table, analysis, pondering, and the input a running search acts on.
// A session that sent "protover 2" or more gets the protocol-2 commands and meanings; any other session
// keeps the original subset of the protocol.

#include <cstdint>

extern int32_t protocolVersion;  // the N of the last "protover N"; 0 before any

// Handles one command line (a trailing newline is allowed); 0 after "quit".
int handleCommandLine(char* line);
// The command loop from firstLine on, until "quit" or the end of input.
void runXboard(char* firstLine);
// Back to the state of a process that has read no command (tests, and the command fuzz target).
void resetXboard();
