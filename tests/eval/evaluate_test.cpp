#include "eval/evaluate.h"

#include <gtest/gtest.h>

#include <cstring>

#include "eval/attack_map.h"
#include "eval/pst.h"
#include "position/position.h"
#include "position/setup.h"

namespace {

constexpr int FULL = 1000000;

struct ScoreCase {
    const char* fen;
    int score;
};

// Pieces take their slots in the order of the FEN placement; nobody has castled.
constexpr ScoreCase REFERENCE_SCORES[] = {
    {START_FEN, -1},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq -", 1},
    {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", -27},
    {"r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", 0},
    {"r5k1/7p/1Rp2rp1/2Pp4/P2Qp3/4PqP1/3R1P1P/6K1 w - - 0 38", 104},
    {"6k1/5ppp/8/8/8/8/5PPP/6K1 w - -", 0},
    {"6k1/5ppp/8/3P4/8/8/5PPP/6K1 w - -", 172},
    {"8/5k2/8/8/8/8/8/RK6 w - -", 20583},
    {"8/8/4k3/8/8/8/8/2B1KN2 w - -", 910},
    {"8/8/4k3/8/8/8/4P3/4K3 w - -", -19881},
    {"8/1k5p/2p5/8/8/8/4B3/Q5K1 w - -", 1363},
    {"8/1kp4p/8/8/8/8/4B3/Q5K1 w - -", 1370},
};

class Evaluate : public ::testing::Test {
protected:
    void TearDown() override { searchPly = 0; }
};

TEST_F(Evaluate, ReferencePositions) {
    for (const ScoreCase& c : REFERENCE_SCORES) {
        SCOPED_TRACE(c.fen);
        ASSERT_EQ(setupFromFen(c.fen), 1);
        buildPieceSquareTables();
        EXPECT_EQ(evaluate(-FULL, FULL), c.score);
    }
}

}  // namespace
