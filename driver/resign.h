#pragma once

#include <cstdint>

constexpr int FALL_LIMIT = -50;
constexpr int MATED_LIMIT = -999900;
constexpr int RESIGN_LIMIT = -1110;

extern int32_t trendPly;
extern int32_t trendSide;
extern int32_t trendScore;
extern int32_t fallCount;
// 1 (the default) prints the resignation lines; UCI has no such lines, so its sessions clear it.
extern int32_t resignationLines;

// Watches the engine's score after each answer to an opponent's move; learns from a falling game and
// takes the resignation steps. side is the engine's colour, score its search score.
void checkScoreTrend(int side, int score);
