#pragma once

#include <cstdint>

extern int32_t blackSeen;   // set by the first "black" command for the rest of the run

// "st": token is the text after the command, or null when the line has none.
void applySecondsPerMove(const char* token);
// "time": token is the engine's remaining clock in centiseconds, or null.
void applyRemainingTime(const char* token);
