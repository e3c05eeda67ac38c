#pragma once

// Term tests set up a position, build the attack map and start one colour's pass as the evaluation
// does, then call single terms and read the running score.

#include <gtest/gtest.h>

#include "eval/attack_map.h"
#include "eval/color_pass.h"
#include "position/setup.h"

inline ColorPass startPassAt(const char* fen, int side) {
    ColorPass pass{};
    EXPECT_EQ(setupFromFen(fen), 1);
    buildAttackMaps();
    startColorPass(pass, side, computeKnightPawnTerm());
    return pass;
}
