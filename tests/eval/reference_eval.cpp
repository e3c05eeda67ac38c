// The straightforward evaluation, kept as the reference that the fast one must match exactly: square
// by square walks over the 0x88 board, as the terms are defined. Every name lives in the namespace
// reference, so that its attack map, cache and pass record are separate from the engine's.

#include "tests/eval/reference_eval.h"

#include <cassert>
#include <cstring>

#include "eval/phase.h"
#include "eval/pst.h"
#include "position/attacks.h"
#include "position/position.h"
#include "position/tables.h"

namespace reference {

// The stepOffset entries of each piece type: first entry and count (bishop 4 to 7, rook 0 to 3, queen
// and king 0 to 7, knight 8 to 15).
inline constexpr int directionFirst[8] = {0, 0, 8, 4, 0, 0, 0, 0};
inline constexpr int directionCount[8] = {0, 0, 8, 4, 4, 8, 8, 0};
inline constexpr int pawnPush[2] = {-8, 8};
constexpr int PHASE_FULL = 40;  // phase material of a full set of pieces
constexpr int32_t KING_VALUE = 1000000;

struct ColorPass {
    int32_t side;
    int32_t xside;
    int32_t acc;
    int32_t hangingCount;
    int32_t isolatedCount;
    int32_t doubledCount;
    int32_t passedCount;
    int32_t passedFiles;  // bit f: a passed pawn on file f was seen
    int32_t rook7thCount;
    int32_t knightPawnTerm;
    double minorFactor;    // 1 with at most one enemy minor piece, 0 with many
    double materialPhase;  // 0 with no enemy pieces besides king and pawns, 1 with a full set
    double rook7thBonus;
    double passedScale;
    double advanceScale;
    double tropismScale;
};

inline constexpr int32_t pieceWeight[8] = {0, 1, 3, 3, 5, 10, 20, 0};

// The row of sq counted from the colour's own back rank (0) towards the opponent's (7).
static int relativeRow(int color, int sq) { return color == WHITE ? 7 - squareRow(sq) : squareRow(sq); }
static bool inEnemyHalf(int color, int sq) {
    return color == WHITE ? squareRow(sq) <= 3 : squareRow(sq) >= 4;
}

// The phase factors are kept as doubles. The x87 build may otherwise hold an extended value in a register
// where a double was written; the volatile store makes the rounding happen on every build.
static double roundToDouble(EvalReal x) {
    volatile double stored = static_cast<double>(x);
    return stored;
}

int32_t attackMap[2][64];

// The two forward diagonals of a pawn, as 0x88 steps.
static constexpr int PAWN_CAPTURE_STEP[2][2] = {{-17, -15}, {15, 17}};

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

EvalCache evalCache;

constexpr int LAZY_MARGIN = 350;               // shrinks by one per ply of search
constexpr int LAZY_MARGIN_LONE_KING = 100000;  // a lone White king never takes the lazy exit
constexpr int SECOND_HANGING_PENALTY = 4;
constexpr int NO_PAWN_PENALTY = 4;
constexpr int MINOR_FACTOR_CAP = 14;

// Indexed by piece type, in attackMap flags.
static constexpr int32_t GOOD_DEFENDERS[8] = {
    0,
    ATTACK_PAWN,
    ATTACK_PAWN | ATTACK_KNIGHT | ATTACK_BISHOP,
    ATTACK_PAWN | ATTACK_KNIGHT | ATTACK_BISHOP,
    ATTACK_PAWN | ATTACK_KNIGHT | ATTACK_BISHOP | ATTACK_ROOK,
    ATTACK_PAWN | ATTACK_KNIGHT | ATTACK_BISHOP | ATTACK_ROOK | ATTACK_QUEEN,
    ATTACK_PAWN | ATTACK_KNIGHT | ATTACK_BISHOP | ATTACK_ROOK | ATTACK_QUEEN,
    0};
// An attacker of lower value puts the piece en prise even when it is defended.
static constexpr int32_t LOWER_ATTACKERS[8] = {
    0,
    0,
    ATTACK_PAWN,
    ATTACK_PAWN,
    ATTACK_PAWN | ATTACK_KNIGHT | ATTACK_BISHOP,
    ATTACK_PAWN | ATTACK_KNIGHT | ATTACK_BISHOP | ATTACK_ROOK,
    ATTACK_PAWN | ATTACK_KNIGHT | ATTACK_BISHOP | ATTACK_ROOK | ATTACK_QUEEN,
    0};
static constexpr int32_t HANGING_PENALTY[8] = {0, 6, 3, 3, 5, 10, 20, 0};

static int phaseMaterial(int color) {
    const int32_t* count = position.pieceCount[color];
    int pieces = count[KNIGHT] + count[BISHOP] + count[ROOK];
    int r = 3 * count[KNIGHT] + 4 * count[BISHOP] + 14 * count[QUEEN] + 6 * count[ROOK];
    if (count[QUEEN] > 0 && pieces > 0) r += pieces == 1 ? 1 : 2;
    return r < PHASE_FULL ? r : PHASE_FULL;
}

static void setPhaseFactors(ColorPass& pass) {
    const int32_t* count = position.pieceCount[pass.xside];
    int minors = count[KNIGHT] + count[BISHOP];
    if (minors <= 1) {
        pass.minorFactor = 1;
    } else {
        int m = 3 * count[KNIGHT] + 4 * count[BISHOP];
        if (minors == 2) m -= 2;
        if (m > MINOR_FACTOR_CAP) m = MINOR_FACTOR_CAP;
        pass.minorFactor = roundToDouble(1 - EvalReal(m) / MINOR_FACTOR_CAP);
    }
    pass.materialPhase = roundToDouble(EvalReal(phaseMaterial(pass.xside)) / PHASE_FULL);
    pass.rook7thBonus = roundToDouble(12 * EvalReal(pass.minorFactor) + 8);
    pass.passedScale = roundToDouble(0.8 + 0.5 * (1 - EvalReal(pass.materialPhase)));
    pass.advanceScale = roundToDouble(0.5 - EvalReal(pass.materialPhase));
    pass.tropismScale = roundToDouble(0.8 + 0.4 * EvalReal(pass.minorFactor));
}

static void startColorPass(ColorPass& pass, int side, int32_t knightPawnTerm) {
    pass = ColorPass{};
    pass.side = side;
    pass.xside = side ^ 1;
    pass.knightPawnTerm = knightPawnTerm;
    setPhaseFactors(pass);
}

static void addCommonTerm(ColorPass& pass, int type, int32_t def, int32_t att) {
    if (def == 0) {
        pass.acc -= 1;
    } else if (def & GOOD_DEFENDERS[type]) {
        pass.acc += 1;
    }
    if (att == 0) return;
    pass.acc -= att & ATTACK_COUNT;
    if (def == 0 || (att & LOWER_ATTACKERS[type])) {
        pass.acc -= HANGING_PENALTY[type];
        pass.hangingCount++;
        if (pass.hangingCount == 2) pass.acc -= SECOND_HANGING_PENALTY;
    } else if (type == PAWN && !(def & ATTACK_PAWN)) {
        pass.acc -= 2 * (att & ATTACK_COUNT);
    }
}

static void finishColorPass(ColorPass& pass) {
    pass.acc = pass.acc - (pass.hangingCount * pass.hangingCount) / 2 -
               (pass.isolatedCount * pass.isolatedCount) / 2;
    if (position.pieceCount[pass.side][PAWN] == 0) pass.acc -= NO_PAWN_PENALTY;
}

static int32_t computeKnightPawnTerm() {
    return (position.pieceCount[BLACK][PAWN] - position.pieceCount[WHITE][PAWN] + 16) >> 1;
}

// By colour and row (row 0 is the 8th rank), growing towards promotion.
static constexpr int32_t PASSED_BONUS[2][8] = {{0, 76, 30, 20, 15, 10, 5, 0}, {0, 5, 10, 15, 20, 30, 76, 0}};
static constexpr int32_t ADVANCE_BONUS[2][8] = {{0, 20, 16, 12, 8, 4, 0, 0}, {0, 0, 4, 8, 12, 16, 20, 0}};
static constexpr int32_t BLOCKED_FILE_PENALTY[8] = {1, 1, 2, 3, 3, 2, 1, 1};
// A blocked centre pawn on its home square shuts in the bishop.
static constexpr int BLOCKED_HOME_SQUARES[2][2] = {{51, 52}, {11, 12}};  // d2, e2; d7, e7

constexpr int FIRST_DOUBLED_PENALTY = 6;
constexpr int DOUBLED_PENALTY = 7;
constexpr int BLOCKED_PASSED_PENALTY = 4;
constexpr int PASSED_BASE = 22;
constexpr int FIRST_PASSED_BONUS = 4;
constexpr int ROOK_BEHIND_BONUS = 6;
constexpr int CONNECTED_PASSED_BONUS = 2;
constexpr int PROTECTED_PASSED_BONUS = 8;
constexpr int RACE_WIN_FACTOR = 8;
constexpr int KING_ESCORT_BONUS = 2;
constexpr int KING_ESCORT_ADVANCED_BONUS = 8;
constexpr int ROOK_PAWN_CORNER_PENALTY = 4;

static bool hasBit(int32_t bits, int bit) { return bit >= 0 && bit < 8 && (bits & (1 << bit)); }

static void addPassedPawnTerm(ColorPass& pass, int sq, int32_t def, int32_t stopDef) {
    int side = pass.side;
    int xside = pass.xside;
    int file = squareFile(sq);
    int push = pawnPush[side];
    // bit 0: the path is attacked; bit 1: an enemy piece stands on it.
    int32_t bits = 0;
    for (int t = sq + push; t >= 0 && t < 64; t += push) {
        if (attackMap[xside][t] & ATTACK_COUNT) bits |= 1;
        if (position.colorAt[t] == xside) bits |= 2;
    }
    int32_t x = PASSED_BONUS[side][squareRow(sq)];
    pass.acc = static_cast<int32_t>(((EvalReal(x) * pass.passedScale) + PASSED_BASE) + pass.acc - bits);
    pass.passedCount++;
    if (pass.passedCount == 1) pass.acc += FIRST_PASSED_BONUS;
    if (frontFileMask[xside][sq] & position.pieces[ROOK] & position.occupied[side])
        pass.acc += ROOK_BEHIND_BONUS;
    pass.passedFiles |= 1 << file;
    if (hasBit(pass.passedFiles, file - 1) || hasBit(pass.passedFiles, file + 1)) {
        pass.acc += CONNECTED_PASSED_BONUS;
    }
    if (((def | stopDef) & ATTACK_PAWN) && inEnemyHalf(side, sq)) pass.acc += PROTECTED_PASSED_BONUS;
    if (pass.materialPhase != 0) return;
    // Pawn race against a bare enemy king.
    int promotion = side == WHITE ? file : 56 + file;
    int pawnDistance = squareDistance(sq, promotion);
    int kingDistance = squareDistance(promotion, position.kingSquare[xside]);
    if (kingDistance > pawnDistance) {
        pass.acc += RACE_WIN_FACTOR * x;
        return;
    }
    bool rookPawn = file == 0 || file == 7;
    if (stopDef & ATTACK_KING) {
        pass.acc += KING_ESCORT_BONUS;
        if (!rookPawn && inEnemyHalf(side, sq)) pass.acc += KING_ESCORT_ADVANCED_BONUS;
    }
    if (rookPawn && promotion == position.kingSquare[xside]) pass.acc -= ROOK_PAWN_CORNER_PENALTY;
}

static void addPawnTerm(ColorPass& pass, int sq, int32_t def) {
    int side = pass.side;
    int xside = pass.xside;
    int file = squareFile(sq);
    int stop = sq + pawnPush[side];
    assert(stop >= 0 && stop < 64);  // no pawn stands on its last row
    int32_t stopDef = attackMap[side][stop];
    Bitboard ownPawns = position.pawns[side];
    bool frontmost = !(frontFileMask[side][sq] & ownPawns);
    bool passed = frontmost && !(passedMask[side][sq] & position.pawns[xside]);
    bool isolated = false;

    if (!(stopDef & ATTACK_PAWN)) pass.acc -= 1;
    if (position.pawnsOnFile[side][file] > 1) {
        pass.doubledCount++;
        pass.acc -= pass.doubledCount == 1 ? FIRST_DOUBLED_PENALTY : DOUBLED_PENALTY;
    }
    if (!(supportMask[side][sq] & ownPawns)) {
        pass.acc -= frontmost ? 2 : 1;
        if ((file == 0 || position.pawnsOnFile[side][file - 1] == 0) &&
            (file == 7 || position.pawnsOnFile[side][file + 1] == 0)) {
            isolated = true;
            pass.isolatedCount++;
        }
    }
    if (position.board[stop] != EMPTY) {
        pass.acc -= 1;
        if (sq == BLOCKED_HOME_SQUARES[side][0] || sq == BLOCKED_HOME_SQUARES[side][1]) pass.acc -= 2;
        if (position.colorAt[stop] == xside) {
            pass.acc -= BLOCKED_FILE_PENALTY[file];
            if (passed) pass.acc -= BLOCKED_PASSED_PENALTY;
        }
    }
    if (passed) addPassedPawnTerm(pass, sq, def, stopDef);
    if (frontmost && !isolated) {
        pass.acc += 1;
        if (pass.materialPhase < 0.5) {
            pass.acc = static_cast<int32_t>(pass.acc +
                                            EvalReal(ADVANCE_BONUS[side][squareRow(sq)]) * pass.advanceScale);
        }
    }
}

static constexpr int32_t ROOK_FILE_BONUS[8] = {1, 1, 2, 3, 3, 2, 1, 1};
static constexpr int32_t OUTPOST_FILE_BONUS[8] = {0, 1, 2, 4, 4, 2, 1, 0};
// 2 on the two long diagonals, 1 on the diagonals next to them.
static constexpr int32_t DIAGONAL_BONUS[64] = {
    2, 1, 0, 0, 0, 0, 1, 2, 1, 2, 1, 0, 0, 1, 2, 1, 0, 1, 2, 1, 1, 2, 1, 0, 0, 0, 1, 2, 2, 1, 0, 0,
    0, 0, 1, 2, 2, 1, 0, 0, 0, 1, 2, 1, 1, 2, 1, 0, 1, 2, 1, 0, 0, 1, 2, 1, 2, 1, 0, 0, 0, 0, 1, 2};
// Each colour's pawns on their starting row: row 6 for White, row 1 for Black.
static constexpr Bitboard PAWN_HOME_ROW[2] = {Bitboard{0xff} << 48, Bitboard{0xff} << 8};

constexpr int KNIGHT_NEAR_KING = 3;  // king distance at which a knight counts as close
constexpr int BISHOP_PAIR_BONUS = 8;
constexpr int OPEN_FILE_BONUS = 4;
constexpr int PAWNLESS_FILE_BONUS = 6;
constexpr int SECOND_ROOK_7TH_BONUS = 4;
constexpr int TROPISM_RANGE = 14;  // the largest Manhattan distance on the board

int sliderScan(int side, int type, int sq) {
    int xside = side ^ 1;
    int mobility = 0;
    int xray = 0;
    for (int i = 0; i < directionCount[type]; i++) {
        int step = stepOffset[directionFirst[type] + i];
        int x = to0x88(sq) + step;
        while (isOnBoard0x88(x) && position.board[from0x88(x)] == EMPTY) {
            mobility++;
            x += step;
        }
        if (!isOnBoard0x88(x)) continue;
        int front = from0x88(x);
        if (position.board[front] == PAWN || position.board[front] == KING) continue;
        do {
            x += step;
        } while (isOnBoard0x88(x) && position.board[from0x88(x)] == EMPTY);
        if (!isOnBoard0x88(x)) continue;
        int behind = from0x88(x);
        if (position.colorAt[behind] != xside) continue;
        int behindType = position.board[behind];
        if (pieceWeight[behindType] > pieceWeight[type] || attackMap[xside][behind] == 0) {
            if (position.colorAt[front] == side) {
                xray += behindType == KING ? 8 : 4;  // a discovered attack waits behind an own piece
            } else {
                xray += behindType == KING ? 8 : 6;  // a pin
            }
        }
    }
    if (mobility == 0) return xray - 3;
    return mobility <= 2 ? xray + 1 : xray + 3;
}

static void addKnightTerm(ColorPass& pass, int sq, int32_t def) {
    int file = squareFile(sq);
    if (def & ATTACK_KNIGHT) pass.acc += 1;
    if (squareDistance(sq, position.kingSquare[pass.xside]) <= KNIGHT_NEAR_KING) pass.acc += 4;
    pass.acc -= pass.knightPawnTerm;
    if ((def & ATTACK_PAWN) && position.pawnsOnFile[pass.side][file] == 0) {
        pass.acc += 1;
        if (inEnemyHalf(pass.side, sq)) pass.acc += OUTPOST_FILE_BONUS[file];
    }
}

static void addBishopTerm(ColorPass& pass, int sq, int32_t def) {
    int side = pass.side;
    pass.acc += DIAGONAL_BONUS[sq];
    pass.acc += sliderScan(side, BISHOP, sq);
    if (position.pieceCount[side][BISHOP] >= 2) pass.acc += BISHOP_PAIR_BONUS;
    if ((def & ATTACK_PAWN) && position.pawnsOnFile[side][squareFile(sq)] == 0 &&
        position.pieceCount[side][ROOK] >= 1) {
        pass.acc += 2;
    }
}

static void addRookTerm(ColorPass& pass, int sq, int32_t def) {
    int side = pass.side;
    int xside = pass.xside;
    int file = squareFile(sq);
    pass.acc += ROOK_FILE_BONUS[file];
    pass.acc += sliderScan(side, ROOK, sq);
    if (!(frontFileMask[side][sq] & position.pawns[side])) {
        pass.acc += OPEN_FILE_BONUS;
        if (position.pawnsOnFile[side][file] == 0 && position.pawnsOnFile[xside][file] == 0) {
            pass.acc += PAWNLESS_FILE_BONUS;
        }
    }
    if (def & ATTACK_ROOK) pass.acc += 2;
    int row = relativeRow(side, sq);
    if (row == 0 || row == 7) pass.acc += 2;
    if (row == 6 && ((position.pawns[xside] & PAWN_HOME_ROW[xside]) ||
                     relativeRow(xside, position.kingSquare[xside]) == 0)) {
        pass.rook7thCount++;
        pass.acc = static_cast<int32_t>(pass.acc + EvalReal(pass.rook7thBonus));
        if (pass.rook7thCount > 1) pass.acc += SECOND_ROOK_7TH_BONUS;
    }
    pass.acc += (8 - position.pieceCount[xside][PAWN]) / 2;
}

static void addQueenTerm(ColorPass& pass, int sq, int32_t def) {
    int side = pass.side;
    int enemyKing = position.kingSquare[pass.xside];
    pass.acc += sliderScan(side, QUEEN, sq);
    if (def & ATTACK_ROOK) {
        pass.acc += 1;
        if (relativeRow(side, sq) == 6 && pass.rook7thCount > 0) pass.acc += 2;
    }
    if (def & ATTACK_BISHOP) pass.acc += 1;
    if (squareDistance(sq, position.kingSquare[side]) > 2) pass.acc -= 1;
    int fileDistance = squareFile(sq) - squareFile(enemyKing);
    int rowDistance = squareRow(sq) - squareRow(enemyKing);
    int manhattan =
        (fileDistance < 0 ? -fileDistance : fileDistance) + (rowDistance < 0 ? -rowDistance : rowDistance);
    pass.acc = static_cast<int32_t>(pass.acc + EvalReal(TROPISM_RANGE - manhattan) * pass.tropismScale);
}

static constexpr int32_t KING_FILE_BONUS[8] = {0, 0, 3, 4, 4, 3, 0, 0};

constexpr int LONG_DIAGONAL_PENALTY = 4;
constexpr int NO_SHELTER_PENALTY = 8;
constexpr int CASTLED_KING_SIDE_BONUS = 10;
constexpr int CASTLED_QUEEN_SIDE_BONUS = 2;
constexpr int NO_CASTLING_PENALTY = 20;
constexpr int LONE_KING_LOST = 20000;         // far below the mate scores, far above any positional term
constexpr int BISHOP_KNIGHT_NEAR_MATE = 212;  // with fewer than three escape squares
constexpr int BISHOP_KNIGHT = 200;
constexpr int BISHOP_KNIGHT_EDGE_PENALTY = 10;
constexpr int TWO_KNIGHTS = 400;          // two knights cannot force mate
constexpr int TWO_KNIGHTS_CRAMPED = 388;  // with fewer than three escape squares

// Pawn squares of a castled king's shelter, by colour: the knight's-file pawn at home, the rook's-file
// pawn at home or one step up.
struct ShelterSquares {
    int knightPawn;
    int rookPawnHome;
    int rookPawnAdvanced;
};
static constexpr ShelterSquares KING_SIDE_SHELTER[2] = {{54, 55, 47}, {14, 15, 23}};  // g2 h2 h3; g7 h7 h6
static constexpr ShelterSquares QUEEN_SIDE_SHELTER[2] = {{49, 48, 40}, {9, 8, 16}};   // b2 a2 a3; b7 a7 a6
static constexpr int KING_HOME[2] = {SQ_E1, SQ_E8};
static constexpr int KING_SIDE_ROOK_HOME[2] = {SQ_H1, SQ_H8};
static constexpr int QUEEN_SIDE_ROOK_HOME[2] = {SQ_A1, SQ_A8};
static constexpr int KING_SIDE_RIGHT[2] = {CASTLE_WK, CASTLE_BK};
static constexpr int QUEEN_SIDE_RIGHT[2] = {CASTLE_WQ, CASTLE_BQ};

static int lightBishopOf(int color) {
    return (lightSquares & position.pieces[BISHOP] & position.occupied[color]) != 0;
}

static bool hasPawnOn(int side, int sq) { return (position.pawns[side] & squareBit(sq)) != 0; }

// The king and that side's rook stand at home and the right is still held.
static bool isCastlingSideOpen(int side, int rookHome, int right) {
    return position.kingSquare[side] == KING_HOME[side] && position.board[rookHome] == ROOK &&
           position.colorAt[rookHome] == side && (position.castling & right);
}

// Enemy pressure on the lines through the king: squares next to or in line with it that enemy pieces of
// the line's kinds attack.
static int countThreats(int side, int ks) {
    int xside = side ^ 1;
    const int32_t* count = position.pieceCount[xside];
    const int32_t* enemy = attackMap[xside];
    int threats = 0;
    struct LineKind {
        int first;
        int32_t flag;
        bool present;
    };
    const LineKind kinds[2] = {{directionFirst[BISHOP], ATTACK_BISHOP, count[BISHOP] > 0 || count[QUEEN] > 0},
                               {directionFirst[ROOK], ATTACK_ROOK, count[ROOK] > 0 || count[QUEEN] > 0}};
    for (const LineKind& kind : kinds) {
        if (!kind.present) continue;
        for (int i = kind.first; i < kind.first + 4; i++) {
            int step = stepOffset[i];
            for (int x = to0x88(ks) + step; isOnBoard0x88(x); x += step) {
                int t = from0x88(x);
                if (position.colorAt[t] != xside) {
                    threats += ((enemy[t] & kind.flag) != 0) + ((enemy[t] & ATTACK_QUEEN) != 0);
                }
                if (position.board[t] != EMPTY) break;
            }
        }
    }
    if (count[KNIGHT] > 0) {
        for (int i = directionFirst[KNIGHT]; i < directionFirst[KNIGHT] + directionCount[KNIGHT]; i++) {
            int x = to0x88(ks) + stepOffset[i];
            if (!isOnBoard0x88(x)) continue;
            int t = from0x88(x);
            if (position.colorAt[t] != xside && (enemy[t] & ATTACK_KNIGHT)) threats++;
        }
    }
    return threats;
}

// The lone king's value against what the opponent has left (its pawns do not count).
static int bareKingValue(int side, int ks, int escapes, int v) {
    int xside = side ^ 1;
    const int32_t* count = position.pieceCount[xside];
    int w = 2 * count[KNIGHT] + 3 * count[BISHOP] + 6 * count[ROOK] + 10 * count[QUEEN];
    if (w >= 6) return v - LONE_KING_LOST;
    if (w == 5) {
        // Bishop and knight mate only in a corner of the bishop's colour: keep the king away from those.
        int base = escapes < 3 ? v - BISHOP_KNIGHT_NEAR_MATE : v - BISHOP_KNIGHT;
        int corner;
        if (lightBishopOf(xside)) {
            int a = squareDistance(SQ_A8, ks);
            int b = squareDistance(SQ_H1, ks);
            corner = a < b ? a : b;
        } else {
            int a = squareDistance(SQ_A1, ks);
            int b = squareDistance(SQ_H8, ks);
            corner = a < b ? a : b;
        }
        v = base + 2 * corner;
        int file = squareFile(ks);
        int row = squareRow(ks);
        if (row == 0 || row == 7 || file == 0 || file == 7) v -= BISHOP_KNIGHT_EDGE_PENALTY;
        return v;
    }
    if (w == 4) return escapes >= 3 ? v + TWO_KNIGHTS : v + TWO_KNIGHTS_CRAMPED;
    return v + LONE_KING_LOST;
}

int kingSafety(int side) {
    int xside = side ^ 1;
    int ks = position.kingSquare[side];
    int kf = squareFile(ks);
    const int32_t* enemyCount = position.pieceCount[xside];
    bool bare = position.material[side] == KING_VALUE;
    int threats = bare ? 0 : countThreats(side, ks);

    int escapes = 0;
    Bitboard free = kingMask[ks] & ~(position.occupied[WHITE] | position.occupied[BLACK]);
    while (free) {
        if (attackMap[xside][popLowestSquare(free)] == 0) escapes++;
    }
    int v;
    if (escapes == 0) {
        v = threats > 0 ? -8 : -4;
    } else if (escapes == 1) {
        v = -2;
    } else if (escapes == 2) {
        v = -1;
    } else {
        v = 0;
    }
    if (bare) return bareKingValue(side, ks, escapes, v);
    if (enemyCount[QUEEN] == 0) {
        if (threats == 1) v -= 4;
        if (threats >= 2) v -= 5;
        return v;
    }
    if (!(kingMask[ks] & position.pawns[side])) v -= NO_SHELTER_PENALTY;
    if (threats > 0) v -= threats * threats + 5;
    if (enemyCount[ROOK] == 0 && enemyCount[BISHOP] == 0 && enemyCount[KNIGHT] == 0) return v;

    const int32_t* pawnsOnFile = position.pawnsOnFile[side];
    int neighbours = 0;
    for (int g = kf - 1; g <= kf + 1; g++) {
        if (g < 0 || g > 7) continue;
        if (pawnsOnFile[g] == 0) {
            v -= g == kf ? 8 : 4;
        } else if ((g > 0 && pawnsOnFile[g - 1]) || (g < 7 && pawnsOnFile[g + 1])) {
            neighbours++;
        }
    }
    if (neighbours == 0) v -= 16;
    if (neighbours == 1) v -= 4;

    if (position.castled[side] > 0) {
        const ShelterSquares* shelter;
        if (kf > 4) {
            v += CASTLED_KING_SIDE_BONUS;
            shelter = &KING_SIDE_SHELTER[side];
        } else {
            v += CASTLED_QUEEN_SIDE_BONUS;
            shelter = &QUEEN_SIDE_SHELTER[side];
        }
        if (hasPawnOn(side, shelter->knightPawn)) {
            if (hasPawnOn(side, shelter->rookPawnHome)) {
                v += 4;
            } else if (hasPawnOn(side, shelter->rookPawnAdvanced)) {
                v += 3;
            } else {
                v += 2;
            }
        }
        return v;
    }
    bool kingSide = isCastlingSideOpen(side, KING_SIDE_ROOK_HOME[side], KING_SIDE_RIGHT[side]);
    bool queenSide = isCastlingSideOpen(side, QUEEN_SIDE_ROOK_HOME[side], QUEEN_SIDE_RIGHT[side]);
    if (kingSide && queenSide) return v;
    if (kingSide) return v - 2;
    if (queenSide) return v - 4;
    return v - NO_CASTLING_PENALTY;
}

static void addKingTerm(ColorPass& pass, int sq) {
    int side = pass.side;
    int xside = side ^ 1;
    int32_t k = pieceSquare[side][KING][sq];
    pass.acc -= k;
    double w = position.pieceCount[side][PAWN] > 0 ? pass.materialPhase : 0;
    int32_t k2 = w > 0.5 ? k + KING_FILE_BONUS[squareFile(sq)] : k;
    EvalReal weight = w;
    pass.acc = static_cast<int32_t>((pass.acc + EvalReal(-k2) * weight) + EvalReal(k2) * (1 - weight));
    pass.acc += kingSafety(side);
    if (position.pieceCount[xside][QUEEN] == 0) return;

    // An open long diagonal next to the king, with an enemy bishop of that colour to use it.
    Bitboard enemyBishops = position.pieces[BISHOP] & position.occupied[xside];
    Bitboard ownBishops = position.pieces[BISHOP] & position.occupied[side];
    struct LongDiagonal {
        Bitboard squares;
        Bitboard squareColor;
    };
    const LongDiagonal diagonals[2] = {{diagonalMask[SQ_A1], darkSquares},
                                       {antiDiagonalMask[SQ_A8], lightSquares}};
    for (const LongDiagonal& diagonal : diagonals) {
        if (!(position.pawns[side] & diagonal.squares) && (kingMask[sq] & diagonal.squares) &&
            (enemyBishops & diagonal.squareColor) && !(ownBishops & diagonal.squares)) {
            pass.acc -= LONG_DIAGONAL_PENALTY;
            return;
        }
    }
}

// The positional score of one colour beyond material and piece-square values.
static int32_t evaluateColor(int side, int32_t knightPawnTerm) {
    ColorPass pass;
    startColorPass(pass, side, knightPawnTerm);
    const int32_t* own = attackMap[side];
    const int32_t* enemy = attackMap[side ^ 1];
    for (int slot = position.slotFirst[side]; slot <= position.slotLast[side]; slot++) {
        int sq = position.slotSquare[slot];
        if (sq == -1) continue;
        int type = position.board[sq];
        int32_t def = own[sq];
        addCommonTerm(pass, type, def, enemy[sq]);
        switch (type) {
            case PAWN:
                addPawnTerm(pass, sq, def);
                break;
            case KNIGHT:
                addKnightTerm(pass, sq, def);
                break;
            case BISHOP:
                addBishopTerm(pass, sq, def);
                break;
            case ROOK:
                addRookTerm(pass, sq, def);
                break;
            case QUEEN:
                addQueenTerm(pass, sq, def);
                break;
            case KING:
                addKingTerm(pass, sq);
                break;
        }
    }
    finishColorPass(pass);
    return pass.acc;
}

// King against king, a single minor piece or two knights, with no pawns: nobody can win.
static bool isInsufficientMaterial() {
    for (int color = WHITE; color <= BLACK; color++) {
        const int32_t* count = position.pieceCount[color];
        if (count[PAWN] || count[QUEEN] || count[ROOK]) return false;
        if (3 * count[KNIGHT] + 4 * count[BISHOP] >= 7) return false;
    }
    return true;
}

int evaluate(int alpha, int beta) {
    int lazyMargin = position.material[WHITE] <= KING_VALUE ? LAZY_MARGIN_LONE_KING : LAZY_MARGIN - searchPly;
    if (position.key == evalCache.key && position.side == evalCache.side && alpha >= evalCache.alpha &&
        beta <= evalCache.beta) {
        return evalCache.score;
    }
    if (isInsufficientMaterial()) return 0;
    int32_t base[2];
    for (int color = WHITE; color <= BLACK; color++) {
        base[color] = position.material[color] + position.pstScore[color];
    }
    int32_t balance = base[position.side] - base[position.xside];
    if (balance + lazyMargin <= alpha || balance - lazyMargin >= beta) return balance;

    buildAttackMaps();
    int32_t knightPawnTerm = computeKnightPawnTerm();
    int32_t score[2];
    for (int color = WHITE; color <= BLACK; color++) {
        score[color] = base[color] + evaluateColor(color, knightPawnTerm);
    }
    int32_t result = score[position.side] - score[position.xside];
    evalCache.key = position.key;
    evalCache.side = position.side;
    evalCache.alpha = alpha;
    evalCache.beta = beta;
    evalCache.score = result;
    return result;
}

}  // namespace reference
