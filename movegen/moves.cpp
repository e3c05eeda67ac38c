#include "movegen/moves.h"

#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>

#include "movegen/chess960_castling.h"
#include "movegen/generator_parts.h"
#include "position/position.h"
#include "position/sliders.h"
#include "position/tables.h"

constexpr int doubleStepRow[2] = {6, 1};  // the 2nd rank for White, the 7th for Black

// Where vector registers exist, a ray's quiet moves are written four words at a time, with no test per
// square; only the real ones stay in the list. Rays with more than four quiet squares are few.
using MoveQuad = uint32_t __attribute__((vector_size(16)));
constexpr int QUAD_WORDS = 4;
constexpr MoveQuad TO_FIELD = {63, 63, 63, 63};

// A slider's direction: the ray of the attack tables it walks, the square step along it, and the
// offsets of its first four squares (modulo 2^32, which the to field's mask turns into square steps).
struct RayWalk {
    int ray;
    int step;
    MoveQuad offsets;
};
constexpr RayWalk walkOf(int ray, int step) {
    const uint32_t u = static_cast<uint32_t>(step);
    return {ray, step, MoveQuad{u, 2 * u, 3 * u, 4 * u}};
}
constexpr RayWalk WALK_S = walkOf(sliders_detail::RAY_S, 8), WALK_E = walkOf(sliders_detail::RAY_E, 1),
                  WALK_SE = walkOf(sliders_detail::RAY_SE, 9), WALK_SW = walkOf(sliders_detail::RAY_SW, 7),
                  WALK_N = walkOf(sliders_detail::RAY_N, -8), WALK_W = walkOf(sliders_detail::RAY_W, -1),
                  WALK_NW = walkOf(sliders_detail::RAY_NW, -9), WALK_NE = walkOf(sliders_detail::RAY_NE, -7);

// Ray directions per colour and slider type, in the order the list is written; each list begins with the
// directions that lead towards the opponent.
struct RayWalks {
    int count;
    RayWalk walk[8];
};
constexpr RayWalks rayWalks[2][7] = {
    {{}, {}, {}, {4, {WALK_NW, WALK_NE, WALK_SE, WALK_SW}}, {4, {WALK_W, WALK_N, WALK_E, WALK_S}},
     {8, {WALK_NW, WALK_NE, WALK_N, WALK_W, WALK_E, WALK_SE, WALK_SW, WALK_S}}},
    {{}, {}, {}, {4, {WALK_SE, WALK_SW, WALK_NW, WALK_NE}}, {4, {WALK_E, WALK_S, WALK_W, WALK_N}},
     {8, {WALK_SE, WALK_SW, WALK_S, WALK_E, WALK_W, WALK_NW, WALK_NE, WALK_N}}},
};

// The number of squares of each ray, by ray and square.
constexpr auto RAY_LENGTH = [] {
    struct Lengths {
        int8_t of[8][64];
    } lengths{};
    for (int ray = 0; ray < 8; ray++)
        for (int sq = 0; sq < 64; sq++)
            lengths.of[ray][sq] =
                static_cast<int8_t>(std::popcount(sliders_detail::attackTables.ray[ray][sq]));
    return lengths;
}();

int enPassantTarget(int side) {
    const Position& pos = position;
    if (pos.gamePly == 0 && searchPly == 0) return pos.epSquare;
    const Move last = pos.historyMove[historyIndex() - 1];
    if (last == 0 || movePiece(last) != PAWN) return 0;
    const int rows = squareRow(moveTo(last)) - squareRow(moveFrom(last));
    if (rows != 2 && rows != -2) return 0;
    return moveTo(last) + pawnStep[side];
}

// Writes the moves base | (from + k * step) for k = 1 to count (count at most 7) along the walk. With vector
// registers, four words at a time and a few more behind them, past the end of the list so far, where they
// count for nothing. Without them (32-bit x86 and ARM as built here) four words are four scalar stores
// anyway, so only the real ones are written: the squares stay on the board, so the to field takes the
// steps without a carry.
static inline void writeRayMoves(int index, Move base, int from, const RayWalk& walk, int count) {
#if defined(__SSE2__) || defined(__ARM_NEON)
    assert(index + 2 * QUAD_WORDS <= MOVE_STACK_SIZE);
    const MoveQuad near = ((static_cast<uint32_t>(from) + walk.offsets) & TO_FIELD) | base;
    std::memcpy(&moveList[index], &near, sizeof near);
    if (count > QUAD_WORDS) {
        const MoveQuad far =
            ((static_cast<uint32_t>(from + QUAD_WORDS * walk.step) + walk.offsets) & TO_FIELD) | base;
        std::memcpy(&moveList[index + QUAD_WORDS], &far, sizeof far);
    }
#else
    Move word = base | static_cast<Move>(from);
    for (int k = 0; k < count; ++k) {
        word += static_cast<Move>(walk.step);
        moveList[index + k] = word;
    }
#endif
}

// One ray's quiet moves, nearest first, then the capture of the piece that ends it; the index steps over
// the real ones of the words written. Returns the index after them; a capture of the opposing king sets
// kingTaken, and the caller then empties the list, so the words written do not matter. The test of the
// flag once per list costs less than a test of the index after every ray.
static inline int writeRay(int index, Move base, int from, const RayWalk& walk, Bitboard occupied,
                           Bitboard enemies, int enemyKing, int& kingTaken) {
    const Bitboard blockers = sliders_detail::attackTables.ray[walk.ray][from] & occupied;
    const int length = RAY_LENGTH.of[walk.ray][from];
    if (!blockers) {
        writeRayMoves(index, base, from, walk, length);
        return index + length;
    }
    const int to = walk.ray < 4 ? lowestSquare(blockers) : sliders_detail::highestBit(blockers);
    const int count = length - RAY_LENGTH.of[walk.ray][to] - 1;
    writeRayMoves(index, base, from, walk, count);
    index += count;
    if (bitAt(enemies, to)) {
        kingTaken |= to == enemyKing;
        // The word of encodeMove(from, to, type, MOVE_CAPTURE).
        moveList[index++] = base | MOVE_CAPTURE | static_cast<Move>(to);
    }
    return index;
}

// The generator for one side to move, so that its directions and rows are constants.
template <int side>
static int generateMovesOf() {
    const Position& pos = position;
    const int ply = searchPly;
    constexpr int xside = side ^ 1;
    constexpr int step = pawnStep[side];
    const int enemyKing = pos.kingSquare[xside];
    const Bitboard enemies = pos.occupied[xside];
    const Bitboard occupied = pos.occupied[WHITE] | pos.occupied[BLACK];
    const Bitboard empty = ~occupied;
    int index = moveStart[ply];

    const int target = enPassantTarget(side);
    if (target != 0) {
        const int pawnSq = target - step;  // the pawn that stepped twice
        if (squareFile(pawnSq) != 7 && pos.board[pawnSq + 1] == PAWN && pos.colorAt[pawnSq + 1] == side)
            moveList[index++] = encodeMove(pawnSq + 1, target, PAWN, MOVE_EP | MOVE_CAPTURE);
        if (squareFile(pawnSq) != 0 && pos.board[pawnSq - 1] == PAWN && pos.colorAt[pawnSq - 1] == side)
            moveList[index++] = encodeMove(pawnSq - 1, target, PAWN, MOVE_EP | MOVE_CAPTURE);
    }

    index = writePawnCaptures<side>(index);
    if (index < 0) return reportKingCapture(ply);

    int kingTaken = 0;  // set by a capture of the opposing king
    // The list's words may alias the position's fields (both are 32-bit integers): the bound is read once.
    const int lastSlot = pos.slotLast[side];
    for (int slot = pos.slotFirst[side]; slot <= lastSlot; ++slot) {
        const int from = pos.slotSquare[slot];
        if (from < 0) continue;
        const int type = pos.board[from];
        switch (type) {
            case PAWN: {
                // The set-up rejects pawns on the first and last ranks, so the square in front exists.
                assert(squareRow(from) != promotionRow[side]);
                const int to = from + step;
                if (pos.board[to] != EMPTY) break;
                if (squareRow(to) == promotionRow[side]) {
                    moveList[index++] = encodeMove(from, to, QUEEN, MOVE_PROMOTION);
                    moveList[index++] = encodeMove(from, to, KNIGHT, MOVE_PROMOTION);
                    break;
                }
                moveList[index++] = encodeMove(from, to, PAWN, 0);
                if (squareRow(from) == doubleStepRow[side] && pos.board[to + step] == EMPTY)
                    moveList[index++] = encodeMove(from, to + step, PAWN, 0);
                break;
            }
            case KNIGHT:
            case KING: {
                const Bitboard reach = type == KNIGHT ? knightMask[from] : kingMask[from];
                const Move base = encodeMove(from, 0, type, 0);
                forEachSquare(reach & enemies, [&](int to) {
                    kingTaken |= to == enemyKing;
                    moveList[index++] = base | MOVE_CAPTURE | static_cast<Move>(to);
                });
                forEachSquare(reach & empty,
                              [&](int to) { moveList[index++] = base | static_cast<Move>(to); });
                break;
            }
            default: {
                // A loop over the ray table: with every slider's rays unrolled the generator executes fewer
                // instructions but outgrows the instruction cache it shares with the evaluation, and runs
                // slower.
                const Move base = encodeMove(from, 0, type, 0);
                const RayWalks& walks = rayWalks[side][type];
                for (int w = 0; w < walks.count; ++w)
                    index =
                        writeRay(index, base, from, walks.walk[w], occupied, enemies, enemyKing, kingTaken);
                break;
            }
        }
    }
    if (kingTaken) return reportKingCapture(ply);

    // Castling needs only the rights and the board here; the attack conditions belong to the legal test.
    const int home = castlingHome[side];
    if (pos.chess960) [[unlikely]] {
        index = writeChess960Castlings(index);
    } else if (pos.kingSquare[side] == home) {
        if ((pos.castling & kingSideRight[side]) && pos.board[home + 1] == EMPTY &&
            pos.board[home + 2] == EMPTY && pos.board[home + 3] == ROOK && pos.colorAt[home + 3] == side)
            moveList[index++] = encodeMove(home, home + 2, KING, MOVE_OO);
        if ((pos.castling & queenSideRight[side]) && pos.board[home - 1] == EMPTY &&
            pos.board[home - 2] == EMPTY && pos.board[home - 3] == EMPTY && pos.board[home - 4] == ROOK &&
            pos.colorAt[home - 4] == side)
            moveList[index++] = encodeMove(home, home - 2, KING, MOVE_OOO);
    }

    moveStart[ply + 1] = index;
    return 1;
}

int generateMoves() { return position.side == WHITE ? generateMovesOf<WHITE>() : generateMovesOf<BLACK>(); }
