#include "eval/evaluate.h"

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "eval/attack_map.h"
#include "eval/color_pass.h"
#include "eval/king.h"
#include "eval/pawns.h"
#include "eval/phase.h"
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

// The phase factors drawn from one colour's knights, bishops, rooks and queens, with the counts they
// were computed from. They change only when such a piece is captured or promoted, so each colour keeps
// its last set; the values are those of a fresh computation, bit for bit.
struct PhaseFactors {
    int32_t counts;  // -1: not computed yet
    double minorFactor;
    double materialPhase;
    double rook7thBonus;
    double passedScale;
    double advanceScale;
    double tropismScale;
};
static PhaseFactors lastPhaseFactors[2] = {{-1, 0, 0, 0, 0, 0, 0}, {-1, 0, 0, 0, 0, 0, 0}};

static void computePhaseFactors(int color, PhaseFactors& factors) {
    const int32_t* count = position.pieceCount[color];
    int minors = count[KNIGHT] + count[BISHOP];
    if (minors <= 1) {
        factors.minorFactor = 1;
    } else {
        int m = 3 * count[KNIGHT] + 4 * count[BISHOP];
        if (minors == 2) m -= 2;
        if (m > MINOR_FACTOR_CAP) m = MINOR_FACTOR_CAP;
        factors.minorFactor = roundToDouble(1 - EvalReal(m) / MINOR_FACTOR_CAP);
    }
    factors.materialPhase = roundToDouble(EvalReal(phaseMaterial(color)) / PHASE_FULL);
    factors.rook7thBonus = roundToDouble(12 * EvalReal(factors.minorFactor) + 8);
    factors.passedScale = roundToDouble(0.8 + 0.5 * (1 - EvalReal(factors.materialPhase)));
    factors.advanceScale = roundToDouble(0.5 - EvalReal(factors.materialPhase));
    factors.tropismScale = roundToDouble(0.8 + 0.4 * EvalReal(factors.minorFactor));
}

static void setPhaseFactors(ColorPass& pass) {
    const int32_t* count = position.pieceCount[pass.xside];
    // Each count is below 16, as a colour has 16 pieces at most.
    int32_t counts = count[KNIGHT] | count[BISHOP] << 4 | count[ROOK] << 8 | count[QUEEN] << 12;
    PhaseFactors& factors = lastPhaseFactors[pass.xside];
    if (factors.counts != counts) {
        computePhaseFactors(pass.xside, factors);
        factors.counts = counts;
    }
    pass.minorFactor = factors.minorFactor;
    pass.materialPhase = factors.materialPhase;
    pass.rook7thBonus = factors.rook7thBonus;
    pass.passedScale = factors.passedScale;
    pass.advanceScale = factors.advanceScale;
    pass.tropismScale = factors.tropismScale;
}

void startColorPass(ColorPass& pass, int side, int32_t knightPawnTerm) {
    pass = ColorPass{};
    pass.side = side;
    pass.xside = side ^ 1;
    pass.knightPawnTerm = knightPawnTerm;
    setPhaseFactors(pass);
    findPawnFacts(pass);
}

// The common term of a piece of each type, by five facts about its two attack entries, worked out once
// from the rule above so that the term reads one entry and takes no branch on entries that follow no
// pattern the processor could learn. An index holds bit 0 (no defender), 1 (a good defender), 2 (an
// attacker), 3 (a lower attacker) and 4 (a pawn among the defenders).
struct CommonOutcome {
    int32_t delta;        // added to acc, penalty for being en prise included
    int32_t countFactor;  // the attack count is subtracted this many times
    int32_t hanging;      // 1 when the piece is en prise
};
constexpr int COMMON_UNDEFENDED = 1, COMMON_GOOD = 2, COMMON_ATTACKED = 4, COMMON_LOWER = 8, COMMON_PAWN = 16;

struct CommonOutcomes {
    CommonOutcome entry[8][32];
};
static constexpr CommonOutcomes buildCommonOutcomes() {
    CommonOutcomes table{};
    for (int type = PAWN; type <= KING; type++) {
        for (int index = 0; index < 32; index++) {
            CommonOutcome& o = table.entry[type][index];
            bool undefended = index & COMMON_UNDEFENDED;
            o.delta = undefended ? -1 : (index & COMMON_GOOD) ? 1 : 0;
            if (!(index & COMMON_ATTACKED)) continue;
            o.countFactor = 1;
            if (undefended || (index & COMMON_LOWER)) {
                o.delta -= HANGING_PENALTY[type];
                o.hanging = 1;
            } else if (type == PAWN && !(index & COMMON_PAWN)) {
                o.countFactor = 3;
            }
        }
    }
    return table;
}
static constexpr CommonOutcomes COMMON_OUTCOMES = buildCommonOutcomes();

// 1 when x is not 0, for the values of an attack entry (below 0x8000), in arithmetic: a comparison here
// would be compiled into a branch.
static inline int isSet(int32_t x) { return (x + 0x7fff) >> 15; }

// The common term of an attacked piece, from its index and the attack count (only its field is read).
static inline void applyCommonOutcome(ColorPass& pass, int type, int index, int32_t attacks) {
    const CommonOutcome& o = COMMON_OUTCOMES.entry[type][index];
    pass.hangingCount += o.hanging;
    pass.acc += o.delta - o.countFactor * (attacks & ATTACK_COUNT) -
                (o.hanging & (pass.hangingCount == 2)) * SECOND_HANGING_PENALTY;
}

static inline void addCommonTermInline(ColorPass& pass, int type, int32_t def, int32_t att) {
    if (att == 0) {  // most pieces: only the defence counts
        pass.acc += ((def & GOOD_DEFENDERS[type]) != 0) - (def == 0);
        return;
    }
    int index = (isSet(def) ^ 1) | isSet(def & GOOD_DEFENDERS[type]) << 1 | isSet(att) << 2 |
                isSet(att & LOWER_ATTACKERS[type]) << 3 | ((def & ATTACK_PAWN) >> 10);
    applyCommonOutcome(pass, type, index, att);
}

void addCommonTerm(ColorPass& pass, int type, int32_t def, int32_t att) {
    addCommonTermInline(pass, type, def, att);
}

// The pieces of the colour that are not attacked, by their common term (+1: a good defender covers
// the piece, -1: nothing defends it); the others have 0 or are attacked.
struct UnattackedPieces {
    Bitboard wellDefended;
    Bitboard undefended;
};
static inline UnattackedPieces findUnattackedPieces(int side) {
    // The good defenders of knights and bishops are the same, and those of queens and kings
    // (buildAttackMaps), so four classes of pieces cover the six types.
    const Bitboard* good = goodDefended[side];
    const Position& p = position;
    const Bitboard wellDefended =
        (p.pieces[PAWN] & good[PAWN]) | ((p.pieces[KNIGHT] | p.pieces[BISHOP]) & good[KNIGHT]) |
        (p.pieces[ROOK] & good[ROOK]) | ((p.pieces[QUEEN] | p.pieces[KING]) & good[QUEEN]);
    const Bitboard unattacked = position.occupied[side] & ~attackedSquares[side ^ 1];
    return {wellDefended & unattacked, unattacked & ~attackedSquares[side]};
}

// The same term read from the square sets of the attack map; the count is summed only for an attacked
// piece.
static inline void addCommonTermAt(ColorPass& pass, const UnattackedPieces& unattacked, int type, int sq) {
    const int side = pass.side;
    const int xside = pass.xside;
    if (!isAttacked(xside, sq)) {  // most pieces: only the defence counts
        pass.acc += bitAt(unattacked.wellDefended, sq) - bitAt(unattacked.undefended, sq);
        return;
    }
    const int defended = bitAt(attackedSquares[side], sq);
    const int good = bitAt(goodDefended[side][type], sq);
    int index = (defended ^ 1) | good << 1 | COMMON_ATTACKED | bitAt(lowerAttacked[xside][type], sq) << 3 |
                bitAt(attackedBy[side][PAWN], sq) << 4;
    applyCommonOutcome(pass, type, index, attackCountOnAttacked(xside, sq));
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
    const UnattackedPieces unattacked = findUnattackedPieces(side);
    for (int slot = position.slotFirst[side]; slot <= position.slotLast[side]; slot++) {
        int sq = position.slotSquare[slot];
        if (sq == -1) continue;
        int type = position.board[sq];
        addCommonTermAt(pass, unattacked, type, sq);
        switch (type) {
            case PAWN:
                addPawnTerm(pass, sq);
                break;
            case KNIGHT:
                addKnightTerm(pass, sq);
                break;
            case BISHOP:
                addBishopTerm(pass, sq);
                break;
            case ROOK:
                addRookTerm(pass, sq);
                break;
            case QUEEN:
                addQueenTerm(pass, sq);
                break;
            case KING:
                addKingTerm(pass, sq);
                break;
        }
    }
    finishColorPass(pass);
    return pass.acc;
}

EvalTableEntry evalTable[EVAL_TABLE_SIZE];
static int32_t evalTableGeneration = 1;  // 0 is the generation of the zeroed table: never current
constexpr int32_t EVAL_GENERATION_LIMIT = INT32_MAX >> EVAL_STAMP_SHIFT;

void clearEvaluationTable() {
    if (evalTableGeneration < EVAL_GENERATION_LIMIT) {
        evalTableGeneration++;
        return;
    }
    // After 33 million clears the numbers would come round again: start from a zeroed table.
    for (EvalTableEntry& e : evalTable) e = EvalTableEntry{};
    evalTableGeneration = 1;
}

// King safety reads the castling rights and only whether castled is above 0.
static int32_t castlingStateOf() {
    return position.castling | (position.castled[WHITE] > 0) << 4 | (position.castled[BLACK] > 0) << 5;
}

// The entry's fields as the current position would fill them; the slot squares are all below 64, so
// they fit a byte. The slot squares say where each slot's piece stands, the planes which type it has.
static void describePosition(EvalTableEntry& e) {
    const Position& p = position;
#if defined(__SSE2__)
    // Sixteen slots at a time, narrowed with signed saturation, which keeps every value from -1 to 63 as
    // it is: the bytes are those of the shifts below.
    for (int slot = 0; slot < 32; slot += 16) {
        const auto four = [&](int i) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p.slotSquare + slot + i));
        };
        const __m128i low = _mm_packs_epi32(four(0), four(4));
        const __m128i high = _mm_packs_epi32(four(8), four(12));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(e.slotSquare + slot), _mm_packs_epi16(low, high));
    }
#else
    // Four slots to a word, shifted into place: narrowing and storing every slot by itself costs a 32-bit
    // target several times as much. The bytes land in the target's order, the same for every entry.
    for (int slot = 0; slot < 32; slot += 4) {
        uint32_t packed = 0;
        for (int i = 0; i < 4; i++)
            packed |= (static_cast<uint32_t>(p.slotSquare[slot + i]) & 0xff) << (8 * i);
        std::memcpy(e.slotSquare + slot, &packed, sizeof packed);
    }
#endif
    e.typeBits[0] = p.pieces[PAWN] | p.pieces[BISHOP] | p.pieces[QUEEN];
    e.typeBits[1] = p.pieces[KNIGHT] | p.pieces[BISHOP] | p.pieces[KING];
    e.typeBits[2] = p.pieces[ROOK] | p.pieces[QUEEN] | p.pieces[KING];
    e.stamp = evalTableGeneration << EVAL_STAMP_SHIFT | castlingStateOf();
}

// The fields are compared word by word with the differences or'd together and tested once, which needs no
// call of the library's memcmp (32-bit builds make one).
static bool describesPosition(const EvalTableEntry& e, const EvalTableEntry& now) {
    if (e.stamp != now.stamp) return false;
    uint32_t slotDifference = 0;
    for (size_t i = 0; i < sizeof e.slotSquare; i += sizeof(uint32_t)) {
        uint32_t stored, current;
        std::memcpy(&stored, e.slotSquare + i, sizeof stored);
        std::memcpy(&current, now.slotSquare + i, sizeof current);
        slotDifference |= stored ^ current;
    }
    Bitboard pieceDifference = 0;
    for (int i = 0; i < 3; i++) pieceDifference |= e.typeBits[i] ^ now.typeBits[i];
    return (slotDifference | pieceDifference) == 0;
}

// King against king, a single minor piece or two knights, with no pawns: nobody can win.
static bool isInsufficientMaterial() {
    // Almost every position has a pawn, a rook or a queen: one test for both colours.
    if (position.pieces[PAWN] | position.pieces[ROOK] | position.pieces[QUEEN]) return false;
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

    int32_t positional[2];
    EvalTableEntry now;
    describePosition(now);
    EvalTableEntry& entry = evalTable[position.key & (EVAL_TABLE_SIZE - 1)];
    if (describesPosition(entry, now)) {
        positional[WHITE] = entry.positional[WHITE];
        positional[BLACK] = entry.positional[BLACK];
    } else {
        buildAttackMaps();
        int32_t knightPawnTerm = computeKnightPawnTerm();
        for (int color = WHITE; color <= BLACK; color++) {
            positional[color] = evaluateColor(color, knightPawnTerm);
        }
        if (positional[WHITE] == static_cast<int16_t>(positional[WHITE]) &&
            positional[BLACK] == static_cast<int16_t>(positional[BLACK])) {
            now.positional[WHITE] = static_cast<int16_t>(positional[WHITE]);
            now.positional[BLACK] = static_cast<int16_t>(positional[BLACK]);
            entry = now;
        }
    }
    int32_t score[2];
    for (int color = WHITE; color <= BLACK; color++) score[color] = base[color] + positional[color];
    int32_t result = score[position.side] - score[position.xside];
    evalCache.key = position.key;
    evalCache.side = position.side;
    evalCache.alpha = alpha;
    evalCache.beta = beta;
    evalCache.score = result;
    return result;
}
