#pragma once

#include <cstdio>

// Replays every line of the book text file and records each position reached as a book position.
// Prints its progress and errors; the Position is the same afterwards.
void loadBook(const char* path);
