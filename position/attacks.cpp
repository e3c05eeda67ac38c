#include "position/attacks.h"

#include <array>
#include <cstddef>

#include "position/sliders.h"

#if defined(TAVRIK_SLIDER_PEXT) || defined(TAVRIK_SLIDER_MAGIC)
#if defined(TAVRIK_SLIDER_MAGIC)
#include "position/magics.h"
#endif

namespace sliders_detail {

constexpr int TABLE_RAYS[2][4] = {{RAY_S, RAY_E, RAY_N, RAY_W}, {RAY_SE, RAY_SW, RAY_NW, RAY_NE}};

// The attack set of the kind's four rays from sq, each stopped at its first occupied square.
static constexpr Bitboard walkRays(int kind, int sq, Bitboard occupied) {
    Bitboard attacks = 0;
    for (const int d : TABLE_RAYS[kind]) {
        Bitboard ray = attackTables.ray[d][sq];
        const Bitboard blockers = ray & occupied;
        if (blockers)
            ray ^= attackTables.ray[d][d < 4 ? std::countr_zero(blockers) : 63 - std::countl_zero(blockers)];
        attacks |= ray;
    }
    return attacks;
}

static constexpr Bitboard blockingMask(int kind, int sq) {
    Bitboard mask = 0;
    for (const int d : TABLE_RAYS[kind]) {
        const Bitboard ray = attackTables.ray[d][sq];
        if (!ray) continue;
        const int edge = d < 4 ? 63 - std::countl_zero(ray) : std::countr_zero(ray);
        mask |= ray & ~(Bitboard{1} << edge);
    }
    return mask;
}

static constexpr size_t tableEntries(int kind, int first, int last) {
    size_t entries = 0;
    for (int sq = first; sq < last; sq++) entries += size_t{1} << std::popcount(blockingMask(kind, sq));
    return entries;
}

#if defined(TAVRIK_SLIDER_MAGIC)
// The multipliers of the index that sliderIndex forms on this target.
constexpr const uint64_t (&SLIDER_MAGICS)[2][64] = SLIDER_INDEX_WIDTH == 64 ? MAGICS : FOLDED_MAGICS;

// Reached only while the tables are built at compile time, where a call of a function that is not
// constexpr stops the build: a multiplier in position/magics.h that sends two subsets of different attack
// sets to one entry.
void multiplierCollides();
#endif

// The entries of squares first to last - 1, a block of 2^n entries for a square with n blocking squares.
// The bit-extract index of a subset is its rank when a square's subsets come in increasing order. The
// rook's table is built in parts: each part is one evaluation within the compiler's step limit.
template <int kind, int first, int last>
static constexpr auto buildSliderAttacks() {
    std::array<Bitboard, tableEntries(kind, first, last)> attacks{};
    size_t base = 0;
    for (int sq = first; sq < last; sq++) {
        const Bitboard mask = blockingMask(kind, sq);
        [[maybe_unused]] size_t rank = 0;
        Bitboard subset = 0;
        do {
            const Bitboard reach = walkRays(kind, sq, subset);
#if defined(TAVRIK_SLIDER_PEXT)
            attacks[base + rank++] = reach;
#else
            // Every attack set holds a square, so an entry of 0 is one not written yet.
            Bitboard& entry = attacks[base + sliderIndex(subset, SLIDER_MAGICS[kind][sq],
                                                         SLIDER_INDEX_WIDTH - std::popcount(mask))];
            if (entry != 0 && entry != reach) multiplierCollides();
            entry = reach;
#endif
            subset = (subset - mask) & mask;
        } while (subset);
        base += size_t{1} << std::popcount(mask);
    }
    return attacks;
}

constexpr int TABLE_PART_SQUARES = 8;
static constinit const auto rookPart0 = buildSliderAttacks<SLIDER_ROOK, 0, 8>();
static constinit const auto rookPart1 = buildSliderAttacks<SLIDER_ROOK, 8, 16>();
static constinit const auto rookPart2 = buildSliderAttacks<SLIDER_ROOK, 16, 24>();
static constinit const auto rookPart3 = buildSliderAttacks<SLIDER_ROOK, 24, 32>();
static constinit const auto rookPart4 = buildSliderAttacks<SLIDER_ROOK, 32, 40>();
static constinit const auto rookPart5 = buildSliderAttacks<SLIDER_ROOK, 40, 48>();
static constinit const auto rookPart6 = buildSliderAttacks<SLIDER_ROOK, 48, 56>();
static constinit const auto rookPart7 = buildSliderAttacks<SLIDER_ROOK, 56, 64>();
static constinit const auto bishopAll = buildSliderAttacks<SLIDER_BISHOP, 0, 64>();

static constexpr SliderSquares buildSliderSquares() {
    const Bitboard* const rookParts[8] = {rookPart0.data(), rookPart1.data(), rookPart2.data(),
                                          rookPart3.data(), rookPart4.data(), rookPart5.data(),
                                          rookPart6.data(), rookPart7.data()};
    SliderSquares squares{};
    for (int kind = SLIDER_ROOK; kind <= SLIDER_BISHOP; kind++) {
        for (int sq = 0; sq < 64; sq++) {
            const int partFirst = kind == SLIDER_ROOK ? sq / TABLE_PART_SQUARES * TABLE_PART_SQUARES : 0;
            const Bitboard* base =
                kind == SLIDER_ROOK ? rookParts[sq / TABLE_PART_SQUARES] : bishopAll.data();
            const Bitboard mask = blockingMask(kind, sq);
#if defined(TAVRIK_SLIDER_MAGIC)
            const Bitboard magic = SLIDER_MAGICS[kind][sq];
#else
            const Bitboard magic = 0;
#endif
            squares.of[kind][sq] = {mask, base + tableEntries(kind, partFirst, sq), magic,
                                    SLIDER_INDEX_WIDTH - std::popcount(mask)};
        }
    }
    return squares;
}

constinit const SliderSquares sliderSquares = buildSliderSquares();

}  // namespace sliders_detail
#endif

Bitboard attackersOf(int sq, int color, Bitboard occupied) {
    const Position& p = position;
    const Bitboard own = p.occupied[color];
    const Bitboard diagonal = (p.pieces[BISHOP] | p.pieces[QUEEN]) & own;
    const Bitboard straight = (p.pieces[ROOK] | p.pieces[QUEEN]) & own;
    // A pawn of the colour attacks sq from the squares a pawn of the other colour on sq would attack.
    Bitboard attackers = (pawnAttacks(color ^ 1, sq) & p.pawns[color]) |
                         (knightAttacks(sq) & p.pieces[KNIGHT] & own) |
                         (kingAttacks(sq) & p.pieces[KING] & own);
    if (diagonal) attackers |= bishopAttacks(sq, occupied) & diagonal;
    if (straight) attackers |= rookAttacks(sq, occupied) & straight;
    return attackers;
}

int squareAttackedBy(int sq, int color) {
    const Position& p = position;
    return attackersOf(sq, color, p.occupied[WHITE] | p.occupied[BLACK]) != 0;
}

int sideToMoveInCheck() { return squareAttackedBy(position.kingSquare[position.side], position.xside); }
