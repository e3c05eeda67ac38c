#include "position/attacks.h"

#include <array>
#include <cstddef>

#include "position/sliders.h"

#if defined(__BMI2__) && defined(__x86_64__) && !defined(__clang__)
namespace sliders_detail {

constexpr int PEXT_RAYS[2][4] = {{RAY_S, RAY_E, RAY_N, RAY_W}, {RAY_SE, RAY_SW, RAY_NW, RAY_NE}};

// The attack set of the kind's four rays from sq, each stopped at its first occupied square.
static constexpr Bitboard walkRays(int kind, int sq, Bitboard occupied) {
    Bitboard attacks = 0;
    for (const int d : PEXT_RAYS[kind]) {
        Bitboard ray = attackTables.ray[d][sq];
        const Bitboard blockers = ray & occupied;
        if (blockers)
            ray ^= attackTables.ray[d][d < 4 ? std::countr_zero(blockers) : 63 - std::countl_zero(blockers)];
        attacks |= ray;
    }
    return attacks;
}

static constexpr Bitboard pextMask(int kind, int sq) {
    Bitboard mask = 0;
    for (const int d : PEXT_RAYS[kind]) {
        const Bitboard ray = attackTables.ray[d][sq];
        if (!ray) continue;
        const int edge = d < 4 ? 63 - std::countl_zero(ray) : std::countr_zero(ray);
        mask |= ray & ~(Bitboard{1} << edge);
    }
    return mask;
}

static constexpr size_t pextEntries(int kind, int first, int last) {
    size_t entries = 0;
    for (int sq = first; sq < last; sq++) entries += size_t{1} << std::popcount(pextMask(kind, sq));
    return entries;
}

// The entries of squares first to last - 1; a square's subsets of its mask come in increasing order, which
// is the order of their packed indices. The rook's table is built in parts: each part is one evaluation
// within the compiler's step limit.
template <int kind, int first, int last>
static constexpr auto buildPextAttacks() {
    std::array<Bitboard, pextEntries(kind, first, last)> attacks{};
    size_t next = 0;
    for (int sq = first; sq < last; sq++) {
        const Bitboard mask = pextMask(kind, sq);
        Bitboard subset = 0;
        do {
            attacks[next++] = walkRays(kind, sq, subset);
            subset = (subset - mask) & mask;
        } while (subset);
    }
    return attacks;
}

constexpr int PEXT_PART_SQUARES = 8;
static constinit const auto rookPart0 = buildPextAttacks<PEXT_ROOK, 0, 8>();
static constinit const auto rookPart1 = buildPextAttacks<PEXT_ROOK, 8, 16>();
static constinit const auto rookPart2 = buildPextAttacks<PEXT_ROOK, 16, 24>();
static constinit const auto rookPart3 = buildPextAttacks<PEXT_ROOK, 24, 32>();
static constinit const auto rookPart4 = buildPextAttacks<PEXT_ROOK, 32, 40>();
static constinit const auto rookPart5 = buildPextAttacks<PEXT_ROOK, 40, 48>();
static constinit const auto rookPart6 = buildPextAttacks<PEXT_ROOK, 48, 56>();
static constinit const auto rookPart7 = buildPextAttacks<PEXT_ROOK, 56, 64>();
static constinit const auto bishopAll = buildPextAttacks<PEXT_BISHOP, 0, 64>();

static constexpr PextSquares buildPextSquares() {
    const Bitboard* const rookParts[8] = {rookPart0.data(), rookPart1.data(), rookPart2.data(),
                                          rookPart3.data(), rookPart4.data(), rookPart5.data(),
                                          rookPart6.data(), rookPart7.data()};
    PextSquares squares{};
    for (int kind = PEXT_ROOK; kind <= PEXT_BISHOP; kind++) {
        for (int sq = 0; sq < 64; sq++) {
            const int partFirst = kind == PEXT_ROOK ? sq / PEXT_PART_SQUARES * PEXT_PART_SQUARES : 0;
            const Bitboard* base = kind == PEXT_ROOK ? rookParts[sq / PEXT_PART_SQUARES] : bishopAll.data();
            squares.of[kind][sq] = {pextMask(kind, sq), base + pextEntries(kind, partFirst, sq)};
        }
    }
    return squares;
}

constinit const PextSquares pextSquares = buildPextSquares();

}  // namespace sliders_detail
#endif

// Sliding types: BISHOP, ROOK and QUEEN.
constexpr int SLIDER_TYPES = (1 << BISHOP) | (1 << ROOK) | (1 << QUEEN);

int pieceAttacksSquare(int type, int color, int from, int to) {
    int index = attackIndex(from, to);
    if (!(attackMask[index] & (1 << type))) return 0;
    if ((1 << type) & SLIDER_TYPES) {
        // The mask says the two squares are aligned for this type: the ray is open when nothing stands
        // between.
        const Bitboard occupied = position.occupied[WHITE] | position.occupied[BLACK];
        return (squaresBetween(from, to) & occupied) == 0;
    }
    if (type == PAWN) {
        // The mask admits all four diagonal neighbours; a pawn attacks only forwards.
        return color == WHITE ? squareRow(from) > squareRow(to) : squareRow(from) < squareRow(to);
    }
    return 1;
}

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
