#pragma once

#include <cstdint>

#include "eval/color_pass.h"

// Fills the pawn sets of the pass from the position and attackedBy (buildAttackMaps has run).
void findPawnSets(ColorPass& pass);
// Structure, blockade and passed-pawn terms of the pawn on sq; def is the colour's attack entry there. Expects
// the pawn sets of the pass to be found.
void addPawnTerm(ColorPass& pass, int sq, int32_t def);
