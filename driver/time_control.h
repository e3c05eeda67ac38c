#pragma once

#include <cstdint>

extern int32_t blackSeen;  // set by the first "black" command for the rest of the run

// The leading decimal number of a token (white space, an optional sign, digits); 0 without digits.
// Saturates at the limits of int32_t instead of overflowing.
int32_t parseDecimal(const char* text);
// "st": token is the text after the command, or null when the line has none. Drops the clock limit.
void applySecondsPerMove(const char* token);
// "time": token is the engine's remaining clock in centiseconds, or null. With a token it also sets the
// clock limit of the search to 90 % of that clock; without one it drops the limit.
void applyRemainingTime(const char* token);
