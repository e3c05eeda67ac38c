#include "search/strength.h"

#include "position/position.h"

int32_t strengthLimited = 0;
int32_t strengthElo = STRENGTH_ELO_MAX;

// Full strength uses some 8 million nodes a move at one minute plus 0.6 s: the levels' budgets are
// counted down from there.
constexpr uint64_t NODES_AT_FULL_STRENGTH = 8u << 20;
constexpr int ELO_PER_HALVING = 100;
constexpr uint64_t NODE_BUDGET_FLOOR = 4096;  // the clock (and so the node limit) is read every 4096 nodes
constexpr int MARGIN_AT_MINIMUM = 100;        // centipawns at STRENGTH_ELO_MIN, for moves other than slips
// A slip looks two plies ahead, to the opponent's reply and the captures after it (a mate by the reply is
// beyond it), and may prefer a move up to three pawns worse.
constexpr int SLIP_DEPTH = 2;
constexpr int SLIP_MARGIN = 300;

// The percent of moves that are slips, at levels from the lowest up; linear between the rows.
struct SlipRow {
    int32_t elo;
    int32_t percent;
};
constexpr SlipRow SLIP_ROWS[] = {{STRENGTH_ELO_MIN, 75}, {1350, 65}, {1500, 55}, {1600, 33}, {1800, 20},
                                 {STRENGTH_ELO_MAX, 0}};
// 2^(k/8) in 1/65536, for the fraction of a halving.
constexpr uint64_t EIGHTH_POWERS[8] = {65536, 71468, 77936, 84990, 92682, 101070, 110218, 120194};

void setStrengthLimited(int on) { strengthLimited = on != 0; }

void setStrengthElo(int elo) {
    strengthElo =
        elo < STRENGTH_ELO_MIN ? STRENGTH_ELO_MIN : (elo > STRENGTH_ELO_MAX ? STRENGTH_ELO_MAX : elo);
}

int strengthIsLimited() { return strengthLimited && strengthElo < STRENGTH_ELO_MAX; }

uint64_t strengthNodeBudget() {
    if (!strengthIsLimited()) return 0;
    int eighths = (STRENGTH_ELO_MAX - strengthElo) * 8 / ELO_PER_HALVING;
    int halvings = eighths / 8;
    if (halvings >= 40) return NODE_BUDGET_FLOOR;
    uint64_t nodes = (NODES_AT_FULL_STRENGTH >> halvings) * 65536 / EIGHTH_POWERS[eighths % 8];
    return nodes < NODE_BUDGET_FLOOR ? NODE_BUDGET_FLOOR : nodes;
}

int strengthMargin() {
    if (!strengthIsLimited()) return 0;
    return MARGIN_AT_MINIMUM * (STRENGTH_ELO_MAX - strengthElo) / (STRENGTH_ELO_MAX - STRENGTH_ELO_MIN);
}

int strengthSlipPercent() {
    if (!strengthIsLimited()) return 0;
    const int rows = static_cast<int>(sizeof SLIP_ROWS / sizeof SLIP_ROWS[0]);
    for (int i = 1; i < rows; ++i) {
        const SlipRow& low = SLIP_ROWS[i - 1];
        const SlipRow& high = SLIP_ROWS[i];
        if (strengthElo <= high.elo)
            return low.percent +
                   (high.percent - low.percent) * (strengthElo - low.elo) / (high.elo - low.elo);
    }
    return 0;
}

// splitmix64: one step of a well-mixed sequence; any seed, zero included, gives a good stream.
static uint64_t nextRandom(uint64_t* state) {
    uint64_t z = (*state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

StrengthLimits strengthLimits(uint64_t seed) {
    if (!strengthIsLimited()) return {0, MAX_ITERATION_DEPTH, 0};
    uint64_t state = seed ^ 0x5eed5eed5eed5eedULL;  // a stream of its own, apart from the choice's
    if (static_cast<int>(nextRandom(&state) % 100) < strengthSlipPercent())
        return {strengthNodeBudget(), SLIP_DEPTH, SLIP_MARGIN};
    return {strengthNodeBudget(), MAX_ITERATION_DEPTH, strengthMargin()};
}

uint64_t strengthChoiceSeed() {
    return position.key ^ (static_cast<uint64_t>(position.gamePly) << 48) ^
           static_cast<uint64_t>(strengthElo);
}

int pickWithinMargin(const int* scores, int count, int margin, uint64_t seed) {
    if (margin <= 0 || count < 2) return 0;
    uint64_t state = seed;
    int chosen = 0;
    int64_t chosenValue = 0;
    for (int i = 0; i < count; ++i) {
        int64_t value = static_cast<int64_t>(scores[i]) + static_cast<int64_t>(nextRandom(&state) % margin);
        if (i == 0 || value > chosenValue) {
            chosen = i;
            chosenValue = value;
        }
    }
    return chosen;
}
