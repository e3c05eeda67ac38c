#pragma once

#include <cstdint>

#include "eval/color_pass.h"

// Fills the pawn facts of the pass and counts the colour's isolated pawns; expects buildAttackMaps to have
// run for the position.
void findPawnFacts(ColorPass& pass);
// Structure, blockade and passed-pawn terms of the pawn on sq, from the attack map of the position.
void addPawnTerm(ColorPass& pass, int sq);
