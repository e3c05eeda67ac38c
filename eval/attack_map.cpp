#include "eval/attack_map.h"

#include <cassert>
#include <cstring>

#include "eval/color_pass.h"
#include "eval/evaluate.h"
#include "position/position.h"
#include "position/tables.h"

int32_t attackMap[2][64];

// The two forward diagonals of a pawn, as 0x88 steps.
static constexpr int PAWN_CAPTURE_STEP[2][2] = {{-17, -15}, {15, 17}};

constexpr int GATE_FREE_PAWNS = 3;           // fewer movable pawns than this: zugzwang is too likely
constexpr double GATE_MATERIAL_SHARE = 0.3;  // each side needs more than this share of a full piece set

static bool isSlider(int type) { return type >= BISHOP && type <= QUEEN; }

static void markSquare(int color, int x, int32_t flag) {
    int32_t& entry = attackMap[color][from0x88(x)];
    entry = (entry + 1) | flag;
}

// Rays stop at the first piece, except behind an own slider that moves along the same line: the squares
// beyond it get the count of the piece behind (an x-ray), but not its flag.
static void markSliderRays(int color, int type, int sq) {
    int x0 = to0x88(sq);
    int32_t flag = attackFlag[type];
    for (int i = 0; i < directionCount[type]; i++) {
        int step = stepOffset[directionFirst[type] + i];
        for (int x = x0 + step; isOnBoard0x88(x); x += step) {
            markSquare(color, x, flag);
            int front = from0x88(x);
            int frontType = position.board[front];
            if (frontType == EMPTY) continue;
            if (position.colorAt[front] == color && isSlider(frontType) &&
                (attackMask[attackIndex(front, sq)] & (1 << frontType))) {
                for (int z = x + step; isOnBoard0x88(z); z += step) {
                    attackMap[color][from0x88(z)] += 1;
                    if (position.board[from0x88(z)] != EMPTY) break;
                }
            }
            break;
        }
    }
}

void buildAttackMaps() {
    std::memset(attackMap, 0, sizeof attackMap);
    for (int color = WHITE; color <= BLACK; color++) {
        for (int slot = position.slotFirst[color]; slot <= position.slotLast[color]; slot++) {
            int sq = position.slotSquare[slot];
            if (sq == -1) continue;
            int type = position.board[sq];
            int x0 = to0x88(sq);
            if (type == PAWN) {
                for (int step : PAWN_CAPTURE_STEP[color]) {
                    if (isOnBoard0x88(x0 + step)) markSquare(color, x0 + step, ATTACK_PAWN);
                }
            } else if (type == KNIGHT || type == KING) {
                for (int i = 0; i < directionCount[type]; i++) {
                    int x = x0 + stepOffset[directionFirst[type] + i];
                    if (isOnBoard0x88(x)) markSquare(color, x, attackFlag[type]);
                }
            } else {
                markSliderRays(color, type, sq);
            }
        }
    }
}

int computeNullMoveGate() {
    buildAttackMaps();
    int sliders[2] = {0, 0};
    int freePawns = 0;
    for (int color = WHITE; color <= BLACK; color++) {
        int other = color ^ 1;
        for (int slot = position.slotFirst[color]; slot <= position.slotLast[color]; slot++) {
            int sq = position.slotSquare[slot];
            if (sq == -1) continue;
            int type = position.board[sq];
            if (isSlider(type)) sliders[color]++;
            if (type != PAWN) continue;
            int front = sq + pawnPush[color];
            assert(front >= 0 && front < 64);  // no pawn stands on its last row
            if (position.colorAt[front] != other && !(attackMap[other][front] & ATTACK_PAWN) &&
                position.board[front] != PAWN) {
                freePawns++;
            }
        }
    }
    if (sliders[WHITE] == 0 || sliders[BLACK] == 0 || freePawns < GATE_FREE_PAWNS) return 0;
    for (int color = BLACK; color >= WHITE; color--) {
        // The quotient is formed in the evaluation's real type: on x87, 12 / 40 lies above the double 0.3.
        if (!(EvalReal(phaseMaterial(color)) / PHASE_FULL > EvalReal(GATE_MATERIAL_SHARE))) return 0;
    }
    return 1;
}
