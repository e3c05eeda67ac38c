#pragma once

// Loads the store from the learn file; 1 when the whole file was read (an empty one too), else 0.
// Prints one line.
int loadLearnFile(const char* path);
// Writes the whole store; 1 when written, 0 on any failure, in which case the old file stays intact.
int saveLearnFile(const char* path);
