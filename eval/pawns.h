#pragma once

#include <cstdint>

#include "eval/color_pass.h"

// Structure, blockade and passed-pawn terms of the pawn on sq; def is the colour's attack entry there.
void addPawnTerm(ColorPass& pass, int sq, int32_t def);
