#include "eval/evaluate.h"

#include "eval/attack_map.h"
#include "eval/color_pass.h"
#include "eval/king.h"
#include "eval/pawns.h"
#include "eval/pieces.h"
#include "position/position.h"

EvalCache evalCache;

constexpr int32_t KING_VALUE = 1000000;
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

int phaseMaterial(int color) {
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

void startColorPass(ColorPass& pass, int side, int32_t knightPawnTerm) {
    pass = ColorPass{};
    pass.side = side;
    pass.xside = side ^ 1;
    pass.knightPawnTerm = knightPawnTerm;
    setPhaseFactors(pass);
}

void addCommonTerm(ColorPass& pass, int type, int32_t def, int32_t att) {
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

void finishColorPass(ColorPass& pass) {
    pass.acc = pass.acc - (pass.hangingCount * pass.hangingCount) / 2 -
               (pass.isolatedCount * pass.isolatedCount) / 2;
    if (position.pieceCount[pass.side][PAWN] == 0) pass.acc -= NO_PAWN_PENALTY;
}

int32_t computeKnightPawnTerm() {
    return (position.pieceCount[BLACK][PAWN] - position.pieceCount[WHITE][PAWN] + 16) >> 1;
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
