#pragma once

// Every option of the engine, gathered from the tables of their owners in the order front ends list them.

#include "position/types.h"

// The number of options, and option i of them (0 <= i < engineOptionCount()).
int engineOptionCount();
const EngineOption& engineOption(int i);
// The option of this name, compared without regard to case as UCI names are; nullptr when there is none.
const EngineOption* findEngineOption(const char* name);
// Checks valueText against the option's kind ("true"/"false", a whole number in range, any text, nothing
// for a button) and applies it. 1 when taken; 0 with the reason, in plain words ending in "unchanged", in
// message.
int setEngineOption(const EngineOption& option, const char* valueText, char* message, int messageSize);
