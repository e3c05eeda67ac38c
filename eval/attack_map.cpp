#include "eval/attack_map.h"

#include <cassert>
#include <cstdint>
#include <cstring>

#include "eval/color_pass.h"
#include "eval/evaluate.h"
#include "position/position.h"
#include "position/sliders.h"
#include "position/tables.h"

int32_t attackMap[2][64];
Bitboard attackedSquares[2];
Bitboard attackedBy[2][8];
Bitboard sliderReach[64];

constexpr int GATE_FREE_PAWNS = 3;           // fewer movable pawns than this: zugzwang is too likely
constexpr double GATE_MATERIAL_SHARE = 0.3;  // each side needs more than this share of a full piece set
constexpr Bitboard FILE_A = 0x0101010101010101ull;
constexpr Bitboard FILE_H = FILE_A << 7;

static bool isSlider(int type) { return type >= BISHOP && type <= QUEEN; }

// One more attack on every square of targets, by a piece with this flag. Only the final entries matter,
// so the squares may be marked in any order.
static void markSquares(int32_t* entries, Bitboard targets, int32_t flag) {
    forEachSquare(targets, [entries, flag](int sq) { entries[sq] = (entries[sq] + 1) | flag; });
}

// The x-rays of the slider on sq through the own sliders in fronts, which stand first on its lines and
// move along them: the squares beyond each front piece up to and including the next occupied one get
// the count of the piece behind but not its flag. Returns the squares counted.
static Bitboard markXRays(int32_t* entries, int sq, Bitboard fronts, Bitboard occupied, bool diagonal) {
    Bitboard counted = 0;
    while (fronts) {
        int front = popLowestSquare(fronts);
        Bitboard reach = diagonal ? bishopAttacks(front, occupied) : rookAttacks(front, occupied);
        Bitboard beyond = reach & lineThrough(sq, front) & ~(squaresBetween(sq, front) | squareBit(sq));
        counted |= beyond;
        forEachSquare(beyond, [entries](int target) { entries[target] += 1; });
    }
    return counted;
}

// Clears the map in pieces of this many entries. A single clear of the whole map becomes a string
// instruction that costs more than the rest of the build on 64-bit targets, while pieces of 64 bytes
// become plain vector stores; 32-bit x86 has no vector stores in its baseline and keeps the one clear.
#if UINTPTR_MAX > 0xffffffffu
constexpr int CLEAR_PIECE = 16;
#else
constexpr int CLEAR_PIECE = 128;
#endif

void buildAttackMaps() {
    for (int i = 0; i < 2 * 64; i += CLEAR_PIECE) {
        std::memset(&attackMap[0][0] + i, 0, CLEAR_PIECE * sizeof attackMap[0][0]);
    }
    const Bitboard occupied = position.occupied[WHITE] | position.occupied[BLACK];
    for (int color = WHITE; color <= BLACK; color++) {
        int32_t* entries = attackMap[color];
        Bitboard* by = attackedBy[color];
        const Bitboard own = position.occupied[color];
        const Bitboard pawns = position.pawns[color];
        Bitboard towardsA = color == WHITE ? (pawns & ~FILE_A) >> 9 : (pawns & ~FILE_A) << 7;
        Bitboard towardsH = color == WHITE ? (pawns & ~FILE_H) >> 7 : (pawns & ~FILE_H) << 9;
        // The pawns come first, onto the cleared entries: one or two attacks, written without reading.
        forEachSquare(towardsA ^ towardsH, [entries](int sq) { entries[sq] = ATTACK_PAWN | 1; });
        forEachSquare(towardsA & towardsH, [entries](int sq) { entries[sq] = ATTACK_PAWN | 2; });
        by[PAWN] = towardsA | towardsH;

        Bitboard reached = 0;
        for (Bitboard knights = position.pieces[KNIGHT] & own; knights;) {
            Bitboard targets = knightAttacks(popLowestSquare(knights));
            markSquares(entries, targets, ATTACK_KNIGHT);
            reached |= targets;
        }
        by[KNIGHT] = reached;
        by[KING] = kingAttacks(position.kingSquare[color]);
        markSquares(entries, by[KING], ATTACK_KING);

        // An x-ray passes an own slider only along a line that the front piece moves on itself.
        const Bitboard diagonalMovers = (position.pieces[BISHOP] | position.pieces[QUEEN]) & own;
        const Bitboard straightMovers = (position.pieces[ROOK] | position.pieces[QUEEN]) & own;
        Bitboard xrayed = 0;
        for (int type = BISHOP; type <= QUEEN; type++) {
            reached = 0;
            for (Bitboard sliders = position.pieces[type] & own; sliders;) {
                int sq = popLowestSquare(sliders);
                Bitboard targets = 0;
                if (type != ROOK) {
                    Bitboard diagonal = bishopAttacks(sq, occupied);
                    targets = diagonal;
                    if (diagonal & diagonalMovers)
                        xrayed |= markXRays(entries, sq, diagonal & diagonalMovers, occupied, true);
                }
                if (type != BISHOP) {
                    Bitboard straight = rookAttacks(sq, occupied);
                    targets |= straight;
                    if (straight & straightMovers)
                        xrayed |= markXRays(entries, sq, straight & straightMovers, occupied, false);
                }
                markSquares(entries, targets, attackFlag[type]);
                sliderReach[sq] = targets;
                reached |= targets;
            }
            by[type] = reached;
        }
        attackedSquares[color] =
            by[PAWN] | by[KNIGHT] | by[BISHOP] | by[ROOK] | by[QUEEN] | by[KING] | xrayed;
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
