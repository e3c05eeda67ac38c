#pragma once

// The four data files beside the executable: their names, built once at start-up, and the log.

#include <cstddef>

inline constexpr char ENGINE_NAME[] = "tavrik";
constexpr int FILE_NAME_SIZE = 1024;

// Each is empty when its path would not fit the buffer.
extern char gamesFileName[FILE_NAME_SIZE];
extern char bookFileName[FILE_NAME_SIZE];
extern char learnFileName[FILE_NAME_SIZE];
extern char logFileName[FILE_NAME_SIZE];

// Writes the directory prefix of an invocation path into dir: up to and including the last backslash if
// there is one, else the last slash, else nothing. 1 when it fits into size bytes; 0 (dir empty) otherwise.
int deriveProgramDir(const char* invocationPath, char* dir, size_t size);
// Builds the four data-file names from the invocation path's directory, or from the running executable's
// when the invocation path has none (a bare name found through PATH); a name that would not fit stays empty.
void buildFileNames(const char* invocationPath);
// Appends one line to the log file; skipped silently when the file cannot be opened.
void appendLogLine(const char* line);
