#pragma once

#include <cstdint>

#include "eval/color_pass.h"

// Structure, blockade and passed-pawn terms of the pawn on sq, from the attack map of the position.
void addPawnTerm(ColorPass& pass, int sq);
