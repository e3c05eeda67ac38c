#include "movegen/perft.h"

#include <cassert>

#include "movegen/chess960_castling.h"
#include "movegen/generator_parts.h"
#include "movegen/legal.h"
#include "movegen/moves.h"
#include "position/attacks.h"
#include "position/make_move.h"
#include "position/position.h"
#include "position/sliders.h"

template <int ALL_MOVES>
static int countLegalMovesUnchecked();

constexpr int UNDER_PROMOTIONS[2] = {ROOK, BISHOP};

Move underPromotion(Move queenPromotion, int type) {
    return (queenPromotion & ~(Move{7} << 12)) | (static_cast<Move>(type) << 12);
}

// The last ply's leaves are its legal moves, counted without listing them; below the root every position
// is one a legal move led to, so that count needs no test for a king capture. With ALL_MOVES a queen
// promotion of the list stands for the rook and bishop promotions too, which are legal exactly when it is.
template <int ALL_MOVES>
static uint64_t perftBelowRoot(int depth) {
    if (depth == 1) return static_cast<uint64_t>(countLegalMovesUnchecked<ALL_MOVES>());
    if (!generateLegalMoves()) return 0;
    const int end = moveStart[searchPly + 1];
    uint64_t leaves = 0;
    for (int i = moveStart[searchPly]; i < end; ++i) {
        const Move m = moveList[i];
        makeMove(m);
        leaves += perftBelowRoot<ALL_MOVES>(depth - 1);
        unmakeMove(m);
        if (ALL_MOVES && (m & MOVE_PROMOTION) && movePiece(m) == QUEEN) {
            for (const int type : UNDER_PROMOTIONS) {
                const Move under = underPromotion(m, type);
                makeMove(under);
                leaves += perftBelowRoot<ALL_MOVES>(depth - 1);
                unmakeMove(under);
            }
        }
    }
    return leaves;
}

uint64_t perft(int depth, int moves) {
    assert(depth >= 0 && depth <= PERFT_DEPTH_LIMIT);
    if (depth == 0) return 1;
    if (depth == 1) return static_cast<uint64_t>(countLegalMoves(moves));
    return moves == PERFT_ALL_MOVES ? perftBelowRoot<1>(depth) : perftBelowRoot<0>(depth);
}

constexpr int doubleStepRow[2] = {6, 1};  // the 2nd rank for White, the 7th for Black
constexpr Bitboard ROW_8TH = 0x00000000000000ffull;
constexpr Bitboard ROW_6TH = 0x0000000000ff0000ull;
constexpr Bitboard ROW_3RD = 0x0000ff0000000000ull;
constexpr Bitboard ROW_1ST = 0xff00000000000000ull;

// The squares one row in front of the given squares, as the colour's pawns see it.
static inline Bitboard forwardOneRow(int side, Bitboard squares) {
    return side == WHITE ? squares >> 8 : squares << 8;
}

// The table's own values, from a fixed sequence (the engine's random draws stay untouched).
struct PerftKeys {
    uint64_t side[2];
    uint64_t castling[16];
    uint64_t enPassant[64];
};

static constexpr uint64_t nextSplitMix(uint64_t& state) {
    uint64_t z = (state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

static constexpr PerftKeys buildPerftKeys() {
    PerftKeys keys{};
    uint64_t state = 0x74617672696b0001ull;
    for (uint64_t& k : keys.side) k = nextSplitMix(state);
    for (uint64_t& k : keys.castling) k = nextSplitMix(state);
    for (uint64_t& k : keys.enPassant) k = nextSplitMix(state);
    return keys;
}

constexpr PerftKeys perftKeys = buildPerftKeys();

// Counts above this do not fit beside the depth; such subtrees are simply not remembered.
constexpr uint64_t STORABLE_COUNT_LIMIT = uint64_t{1} << 56;

// 1 when the en-passant capture from -> to leaves the mover's king unattacked: both pawns leave their
// squares at once, which may open a rank or a diagonal to the king.
static int enPassantIsLegal(int from, int to, int victim) {
    const Position& pos = position;
    const int side = pos.side;
    const int xside = pos.xside;
    const int king = pos.kingSquare[side];
    const Bitboard occupied =
        ((pos.occupied[WHITE] | pos.occupied[BLACK]) ^ squareBit(from) ^ squareBit(victim)) | squareBit(to);
    const Bitboard enemies = pos.occupied[xside] & ~squareBit(victim);
    const Bitboard attackers = (pawnAttacks(side, king) & pos.pawns[xside]) |
                               (knightAttacks(king) & pos.pieces[KNIGHT]) |
                               (kingAttacks(king) & pos.pieces[KING]) |
                               (bishopAttacks(king, occupied) & (pos.pieces[BISHOP] | pos.pieces[QUEEN])) |
                               (rookAttacks(king, occupied) & (pos.pieces[ROOK] | pos.pieces[QUEEN]));
    return (attackers & enemies) == 0;
}

// Below the root every position is one a legal move led to: the last ply needs no test for a king capture.
// A table serves one kind of count only: its entries do not say which.
template <int ALL_MOVES>
static uint64_t perftCounted(int depth, PerftTable& table) {
    if (depth == 1) return static_cast<uint64_t>(countLegalMovesUnchecked<ALL_MOVES>());
    const uint64_t key = perftKey();
    PerftEntry& entry =
        table.entries[(key ^ (static_cast<uint64_t>(depth) * 0x9e3779b97f4a7c15ull)) & table.mask];
    if (entry.key == key && (entry.countAndDepth & 0xff) == static_cast<uint64_t>(depth))
        return entry.countAndDepth >> 8;
    if (!generateLegalMoves()) return 0;
    const int ply = searchPly;
    const int end = moveStart[ply + 1];
    uint64_t leaves = 0;
    for (int i = moveStart[ply]; i < end; ++i) {
        const Move m = moveList[i];
        makeMove(m);
        leaves += perftCounted<ALL_MOVES>(depth - 1, table);
        unmakeMove(m);
        if (ALL_MOVES && (m & MOVE_PROMOTION) && movePiece(m) == QUEEN) {
            for (const int type : UNDER_PROMOTIONS) {
                const Move under = underPromotion(m, type);
                makeMove(under);
                leaves += perftCounted<ALL_MOVES>(depth - 1, table);
                unmakeMove(under);
            }
        }
    }
    if (leaves < STORABLE_COUNT_LIMIT) {
        entry.key = key;
        entry.countAndDepth = (leaves << 8) | static_cast<uint64_t>(depth);
    }
    return leaves;
}

uint64_t perftWithTable(int depth, PerftTable& table, int moves) {
    assert(depth >= 0 && depth <= PERFT_DEPTH_LIMIT);
    if (depth == 0) return 1;
    if (depth == 1) return static_cast<uint64_t>(countLegalMoves(moves));
    return moves == PERFT_ALL_MOVES ? perftCounted<1>(depth, table) : perftCounted<0>(depth, table);
}

uint64_t perftKey() {
    const Position& pos = position;
    const int side = pos.side;
    uint64_t key = pos.key ^ perftKeys.side[side] ^ perftKeys.castling[pos.castling & 15];
    const int target = enPassantTarget(side);
    if (target != 0) {
        // A target no pawn can use changes nothing below this node.
        const int pawnSq = target - pawnStep[side];
        const int file = squareFile(pawnSq);
        const Bitboard beside =
            (file != 7 ? squareBit(pawnSq + 1) : 0) | (file != 0 ? squareBit(pawnSq - 1) : 0);
        if (beside & pos.pawns[side]) key ^= perftKeys.enPassant[target];
    }
    return key;
}

// countLegalMoves for a position in which the side to move cannot take the opposing king, as every position
// is that a legal move leads to.
template <int ALL_MOVES>
static int countLegalMovesUnchecked() {
    const Position& pos = position;
    const int side = pos.side;
    const int xside = pos.xside;
    const int king = pos.kingSquare[side];
    const Bitboard own = pos.occupied[side];
    const Bitboard enemies = pos.occupied[xside];
    const Bitboard occupied = own | enemies;
    const LegalityFacts facts = findLegalityFacts();

    int count = 0;
    const Bitboard withoutKing = occupied ^ squareBit(king);
    Bitboard steps = kingAttacks(king) & ~own;
    while (steps) count += attackersOf(popLowestSquare(steps), xside, withoutKing) == 0;
    if (facts.checkers & (facts.checkers - 1)) return count;

    const Bitboard allowed =
        facts.checkers ? squaresBetween(king, lowestSquare(facts.checkers)) | facts.checkers : ~own;
    Bitboard knights = pos.pieces[KNIGHT] & own & ~facts.pinned;
    while (knights) count += countSquares(knightAttacks(popLowestSquare(knights)) & allowed);
    Bitboard diagonal = (pos.pieces[BISHOP] | pos.pieces[QUEEN]) & own;
    while (diagonal) {
        const int from = popLowestSquare(diagonal);
        Bitboard targets = bishopAttacks(from, occupied) & allowed;
        if (facts.pinned & squareBit(from)) targets &= lineThrough(king, from);
        count += countSquares(targets);
    }
    Bitboard straight = (pos.pieces[ROOK] | pos.pieces[QUEEN]) & own;
    while (straight) {
        const int from = popLowestSquare(straight);
        Bitboard targets = rookAttacks(from, occupied) & allowed;
        if (facts.pinned & squareBit(from)) targets &= lineThrough(king, from);
        count += countSquares(targets);
    }

    // Unpinned pawns all at once, by shifting the set one row forward; the pinned ones one by one.
    const int step = pawnStep[side];
    const Bitboard empty = ~occupied;
    const Bitboard promotionSquares = side == WHITE ? ROW_8TH : ROW_1ST;
    const Bitboard free = pos.pawns[side] & ~facts.pinned;
    const Bitboard single = forwardOneRow(side, free) & empty;
    const Bitboard twice = forwardOneRow(side, single & (side == WHITE ? ROW_3RD : ROW_6TH)) & empty;
    const Bitboard ahead = forwardOneRow(side, free);
    const Bitboard towardsA = (ahead >> 1) & NOT_H_FILE & enemies;
    const Bitboard towardsH = (ahead << 1) & NOT_A_FILE & enemies;
    // The engine writes every promotion twice, to a queen and to a knight; all moves are four.
    constexpr int extraPromotions = ALL_MOVES ? 3 : 1;
    const Bitboard reached[3] = {single & allowed, towardsA & allowed, towardsH & allowed};
    for (const Bitboard targets : reached)
        count += countSquares(targets) + extraPromotions * countSquares(targets & promotionSquares);
    count += countSquares(twice & allowed);
    Bitboard pinnedPawns = pos.pawns[side] & facts.pinned;
    while (pinnedPawns) {
        const int from = popLowestSquare(pinnedPawns);
        const int to = from + step;
        Bitboard targets = pawnAttacks(side, from) & enemies;
        if (!(occupied & squareBit(to))) {
            targets |= squareBit(to);
            if (squareRow(from) == doubleStepRow[side] && !(occupied & squareBit(to + step)))
                targets |= squareBit(to + step);
        }
        targets &= allowed & lineThrough(king, from);
        count += countSquares(targets) << (squareRow(to) == promotionRow[side] ? (ALL_MOVES ? 2 : 1) : 0);
    }

    const int target = enPassantTarget(side);
    if (target != 0) {
        const int pawnSq = target - step;
        if (squareFile(pawnSq) != 7 && (pos.pawns[side] & squareBit(pawnSq + 1)))
            count += enPassantIsLegal(pawnSq + 1, target, pawnSq);
        if (squareFile(pawnSq) != 0 && (pos.pawns[side] & squareBit(pawnSq - 1)))
            count += enPassantIsLegal(pawnSq - 1, target, pawnSq);
    }

    const int home = castlingHome[side];
    if (pos.chess960) {
        count += countChess960Castlings();
    } else if (king == home) {
        count += castlingIsLegal(encodeMove(home, home + 2, KING, MOVE_OO));
        count += castlingIsLegal(encodeMove(home, home - 2, KING, MOVE_OOO));
    }
    return count;
}

int countLegalMoves(int moves) {
    const Position& pos = position;
    const Bitboard occupied = pos.occupied[WHITE] | pos.occupied[BLACK];
    if (attackersOf(pos.kingSquare[pos.xside], pos.side, occupied)) return 0;
    return moves == PERFT_ALL_MOVES ? countLegalMovesUnchecked<1>() : countLegalMovesUnchecked<0>();
}
