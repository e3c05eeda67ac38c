#pragma once

// Playing weaker on purpose, on an Elo scale. Every move of a limited level is either a slip or not, drawn
// with a seed, slips the more often the lower the level. A slip looks only two plies ahead; any other move
// searches with a node budget that halves every ELO_PER_HALVING points below full strength. Then the best
// few root moves are scored at the depth reached, each by a root search without the moves found before it
// (so the scores are those of a multi-line search), and the one whose score plus a seeded random margin is
// highest is played. A slip's margin is wide (three pawns), the others' narrow and narrower the higher
// the level: the level errs as a weaker player does, now and then and within reach of the best move,
// never at random. The seed comes from the position's key, the game ply and the level, so that a position
// played at the same level gets the same move. The clock's budget is the full-strength one: a limited
// search only ever stops sooner.

#include <cstdint>

#include "position/types.h"

constexpr int32_t STRENGTH_ELO_MIN = 1200;
// Full strength on the scale of Stockfish's UCI_Elo, measured at one minute plus 0.6 s a move.
constexpr int32_t STRENGTH_ELO_MAX = 1880;
constexpr int STRENGTH_CANDIDATES = 4;  // root moves a limited level weighs against each other

extern int32_t strengthLimited;  // 1 plays at strengthElo; 0 (the default) at full strength
extern int32_t strengthElo;      // STRENGTH_ELO_MIN to STRENGTH_ELO_MAX

// Sets strengthLimited (0 or 1) and strengthElo (a value in range).
void setStrengthLimited(int on);
void setStrengthElo(int elo);
// The limits of one search: nodes (0: none), the deepest iteration, the margin of the choice.
struct StrengthLimits {
    uint64_t nodes;
    int32_t depth;
    int32_t margin;
};

// 1 when a limited level is set below full strength.
int strengthIsLimited();
// The node budget of one search at the set level; 0 (no limit) at full strength.
uint64_t strengthNodeBudget();
// The percent of a level's moves that are slips; 0 at full strength.
int strengthSlipPercent();
// The limits of the search of a position whose choice seed is seed: none at full strength.
StrengthLimits strengthLimits(uint64_t seed);
// The widest random margin, in centipawns, by which the set level may prefer a worse move when it does not
// slip; 0 at full strength.
int strengthMargin();
// Picks among the first root moves of a margin's reach: scores holds their scores, best first; seed the
// choice's seed. Returns the index of the move to play (0 with a margin of 0).
int pickWithinMargin(const int* scores, int count, int margin, uint64_t seed);
// The seed of the choice in the game position: its key, the game ply and the level, so that the same
// position at the same level and ply gets the same move.
uint64_t strengthChoiceSeed();
