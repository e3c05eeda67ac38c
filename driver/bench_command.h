#pragma once

// The bench as a program: `tavrik-bench` and the engine's `tavrik bench` share it and print the same, a
// line per position and last the node total and the speed. It runs none of the engine's start-up and exit
// steps: no data file is read or written, and standard input is never read.

// Runs the bench with the words of argv[1..argc-1]: [--frozen-clock] [depth] [FEN ...]; usageName names
// the command in the usage message. Returns the exit status: 0, or 2 for words it does not take.
int runBenchCommand(int argc, char** argv, const char* usageName);
