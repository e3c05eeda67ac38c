/*
 * Fills the positional values of both colours and then brings the position's running scores into
 * line with them. Values for knight to king come from repeated reach sums on an empty board,
 * scaled to a fixed maximum; pawns copy a constant table. The piece slots must be valid
 * beforehand, because the last step reads them.
 */
#include "eval/pst.h"

#include <cstring>

#include "eval/color_pass.h"
#include "eval/evaluate.h"
#include "position/position.h"
#include "position/tables.h"

int32_t pieceSquare[2][8][64];

// Laid out as seen by Black, square a8 first: row 1 is Black's starting row, row 6 the row before
// promotion. White reads it turned by half a turn.
static constexpr int32_t PAWN_BASE_TABLE[64] = {
    0,  0,  0,  0,  0,  0,  0,  0,  4,  4,  4,  0,  0,  4,  4,  4,  6,  8, 2,  10, 10, 2,
    8,  6,  6,  8,  12, 16, 16, 12, 8,  6,  8,  12, 16, 24, 24, 16, 12, 8, 12, 16, 24, 32,
    32, 24, 16, 12, 12, 16, 24, 32, 32, 24, 16, 12, 0,  0,  0,  0,  0,  0, 0,  0};

constexpr int FIANCHETTO_BONUS = 2;
static constexpr int FIANCHETTO_SQUARES[2][2] = {{49, 54}, {9, 14}};  // b2, g2; b7, g7

// A white knight on a1 reaches b3 (row 2) and c2 (row 1), so one pass gives 3; the second adds
// their first-pass sums, 12 and 10, making 25.
int32_t accumulateReach(int type, int color, int passes, int32_t* reach) {
    int32_t weight[64];
    int32_t sum[64];
    for (int sq = 0; sq < 64; sq++) {
        weight[sq] = relativeRow(color, sq);
        sum[sq] = 0;  // kept across the passes: each pass adds to what the earlier ones summed
    }
    bool oneStep = type == KNIGHT || type == KING;
    int32_t largest = 0;
    for (int pass = 0; pass < passes; pass++) {
        for (int sq = 0; sq < 64; sq++) {
            for (int i = 0; i < directionCount[type]; i++) {
                int step = stepOffset[directionFirst[type] + i];
                for (int x = to0x88(sq) + step; isOnBoard0x88(x); x += step) {
                    sum[sq] += weight[from0x88(x)];
                    if (sum[sq] > largest) largest = sum[sq];
                    if (oneStep) break;
                }
            }
        }
        // Copied only once the whole board is done, so that the squares of a pass all read the
        // previous pass's values, whatever the scan order.
        std::memcpy(weight, sum, sizeof weight);
    }
    std::memcpy(reach, weight, sizeof weight);
    return largest;
}

void buildPieceTable(int type, int color, int32_t* table, int scale) {
    int32_t reach[64];
    uint32_t largest = static_cast<uint32_t>(accumulateReach(type, color, REACH_PASSES, reach));
    for (int sq = 0; sq < 64; sq++) {
        // The division truncates, but the best square gets exactly scale.
        table[sq] =
            static_cast<int32_t>(static_cast<uint32_t>(reach[sq]) * static_cast<uint32_t>(scale) / largest);
    }
}

void buildPieceSquareTables() {
    clearEvaluationTable();
    for (int color = WHITE; color <= BLACK; color++) {
        for (int type = KNIGHT; type <= KING; type++) {
            buildPieceTable(type, color, pieceSquare[color][type], pieceSquareScale[type]);
        }
    }
    // Must follow the loop above, which assigns the bishop entries and would overwrite the bonus.
    for (int color = WHITE; color <= BLACK; color++) {
        for (int sq : FIANCHETTO_SQUARES[color]) pieceSquare[color][BISHOP][sq] += FIANCHETTO_BONUS;
    }
    for (int sq = 0; sq < 64; sq++) {
        pieceSquare[BLACK][PAWN][sq] = PAWN_BASE_TABLE[sq];
        // White's e4 is square 36 and reads entry 27, worth 16.
        pieceSquare[WHITE][PAWN][sq] = PAWN_BASE_TABLE[63 - sq];
    }
    for (int color = WHITE; color <= BLACK; color++) {
        int32_t sum = 0;
        for (int slot = position.slotFirst[color]; slot <= position.slotLast[color]; slot++) {
            int sq = position.slotSquare[slot];
            if (sq != -1) sum += pieceSquare[color][position.board[sq]][sq];
        }
        position.pstScore[color] = sum;
    }
}
