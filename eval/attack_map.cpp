#include "eval/attack_map.h"

#include <cassert>
#include <cstdint>

#include "eval/phase.h"
#include "position/position.h"
#include "position/sliders.h"
#include "position/tables.h"

Bitboard attackedSquares[2];
Bitboard attackedBy[2][8];
AttackSets attackSets[2];
Bitboard attackedTwice[2];
Bitboard sliderReach[64];
Bitboard goodDefended[2][8];
Bitboard lowerAttacked[2][8];

constexpr int GATE_FREE_PAWNS = 3;           // fewer movable pawns than this: zugzwang is too likely
constexpr double GATE_MATERIAL_SHARE = 0.3;  // each side needs more than this share of a full piece set

static bool isSlider(int type) { return type >= BISHOP && type <= QUEEN; }

// The x-rays of the slider on sq through the own sliders in fronts, which stand first on its lines and
// move along them: the squares beyond each front piece up to and including the next occupied one get
// the count of the piece behind but not its flag.
template <bool diagonal>
static inline Bitboard xRaysThrough(int sq, Bitboard fronts, Bitboard occupied) {
    Bitboard counted = 0;
    while (fronts) {
        int front = popLowestSquare(fronts);
        Bitboard reach = diagonal ? bishopAttacks(front, occupied) : rookAttacks(front, occupied);
        counted |= reach & lineThrough(sq, front) & ~(squaresBetween(sq, front) | squareBit(sq));
    }
    return counted;
}

// What the slider loops carry: the next set, the squares of the sets so far (once) and those that two of
// them hold (twice).
struct SliderSets {
    int n;
    Bitboard once;
    Bitboard twice;
};

// The sets of the colour's sliders of one type; returns the squares they attack directly. The type is
// fixed here, so that a bishop looks up no straight lines and a rook no diagonals.
template <int type>
static inline Bitboard addSliderSets(Bitboard own, Bitboard occupied, Bitboard diagonalMovers,
                                     Bitboard straightMovers, AttackSets& sets, SliderSets& built) {
    Bitboard reached = 0;
    for (Bitboard sliders = position.pieces[type] & own; sliders;) {
        int sq = popLowestSquare(sliders);
        Bitboard targets = 0;
        Bitboard beyond = 0;
        if constexpr (type != ROOK) {
            Bitboard diagonal = bishopAttacks(sq, occupied);
            targets = diagonal;
            if (diagonal & diagonalMovers)
                beyond = xRaysThrough<true>(sq, diagonal & diagonalMovers, occupied);
        }
        if constexpr (type != BISHOP) {
            Bitboard straight = rookAttacks(sq, occupied);
            targets |= straight;
            if (straight & straightMovers)
                beyond |= xRaysThrough<false>(sq, straight & straightMovers, occupied);
        }
        // The x-ray squares lie beyond the direct ones on the same lines: the piece counts once.
        const Bitboard set = targets | beyond;
        sets.of[built.n++] = set;
        built.twice |= built.once & set;
        built.once |= set;
        sliderReach[sq] = targets;
        reached |= targets;
    }
    return reached;
}

void buildAttackMaps() {
    const Bitboard occupied = position.occupied[WHITE] | position.occupied[BLACK];
    for (int color = WHITE; color <= BLACK; color++) {
        Bitboard* by = attackedBy[color];
        AttackSets& sets = attackSets[color];
        int n = 0;
        const Bitboard own = position.occupied[color];
        const Bitboard pawns = position.pawns[color];
        Bitboard towardsA = color == WHITE ? (pawns & ~FILE_A) >> 9 : (pawns & ~FILE_A) << 7;
        Bitboard towardsH = color == WHITE ? (pawns & ~FILE_H) >> 7 : (pawns & ~FILE_H) << 9;
        sets.of[n++] = towardsA;
        sets.of[n++] = towardsH;
        by[PAWN] = towardsA | towardsH;
        // once: the squares of the sets so far, twice: those that two of them hold.
        Bitboard once = by[PAWN];
        Bitboard twice = towardsA & towardsH;

        Bitboard reached = 0;
        for (Bitboard knights = position.pieces[KNIGHT] & own; knights;) {
            Bitboard targets = knightAttacks(popLowestSquare(knights));
            sets.of[n++] = targets;
            twice |= once & targets;
            once |= targets;
            reached |= targets;
        }
        by[KNIGHT] = reached;
        by[KING] = kingAttacks(position.kingSquare[color]);
        sets.of[n++] = by[KING];
        twice |= once & by[KING];
        once |= by[KING];

        // An x-ray passes an own slider only along a line that the front piece moves on itself.
        SliderSets sliders{n, once, twice};
        const Bitboard diagonalMovers = (position.pieces[BISHOP] | position.pieces[QUEEN]) & own;
        const Bitboard straightMovers = (position.pieces[ROOK] | position.pieces[QUEEN]) & own;
        by[BISHOP] = addSliderSets<BISHOP>(own, occupied, diagonalMovers, straightMovers, sets, sliders);
        by[ROOK] = addSliderSets<ROOK>(own, occupied, diagonalMovers, straightMovers, sets, sliders);
        by[QUEEN] = addSliderSets<QUEEN>(own, occupied, diagonalMovers, straightMovers, sets, sliders);
        n = sliders.n;
        // The sets past the count stay empty: only those that the last build used may need clearing.
        for (int i = n; i < sets.count; i++) sets.of[i] = 0;
        sets.count = n;
        attackedTwice[color] = sliders.twice;
        // Every set is in once, and the sets hold the squares of every type's attacks and the x-rays.
        attackedSquares[color] = sliders.once;
        // The defender and attacker classes of the common term, each a union of the one before.
        const Bitboard minors = by[PAWN] | by[KNIGHT] | by[BISHOP];
        const Bitboard upToRook = minors | by[ROOK];
        const Bitboard upToQueen = upToRook | by[QUEEN];
        Bitboard* good = goodDefended[color];
        good[PAWN] = by[PAWN];
        good[KNIGHT] = good[BISHOP] = minors;
        good[ROOK] = upToRook;
        good[QUEEN] = good[KING] = upToQueen;
        Bitboard* lower = lowerAttacked[color];
        lower[PAWN] = 0;
        lower[KNIGHT] = lower[BISHOP] = by[PAWN];
        lower[ROOK] = minors;
        lower[QUEEN] = upToRook;
        lower[KING] = upToQueen;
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
            if (position.colorAt[front] != other && !isAttackedBy(other, PAWN, front) &&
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
