#pragma once

// Tables and writers shared by the generators: the capture list and the full list write the pawn captures
// the same way, and the full list and the legal test share the castling conditions.

#include "position/position.h"
#include "position/sliders.h"

inline constexpr int pawnStep[2] = {-8, 8};     // one square towards the opponent
inline constexpr int promotionRow[2] = {0, 7};  // the 8th rank for White, the 1st for Black

constexpr Bitboard NOT_A_FILE = ~FILE_A;
constexpr Bitboard NOT_H_FILE = ~FILE_H;

inline constexpr int castlingHome[2] = {SQ_E1, SQ_E8};
inline constexpr int kingSideRight[2] = {CASTLE_WK, CASTLE_BK};
inline constexpr int queenSideRight[2] = {CASTLE_WQ, CASTLE_BQ};

// A generator that finds a capture of the opposing king leaves an empty list and returns this.
inline int reportKingCapture(int ply) {
    moveStart[ply + 1] = moveStart[ply];
    return 0;
}

// Returns index + 1 after writing the capture from -> to at index; a capture onto the promotion row
// becomes the queen and then the knight promotion.
inline int writePawnCapture(int index, int from, int to, int side) {
    if (squareRow(to) == promotionRow[side]) {
        moveList[index] = encodeMove(from, to, QUEEN, MOVE_CAPTURE | MOVE_PROMOTION);
        moveList[index + 1] = encodeMove(from, to, KNIGHT, MOVE_CAPTURE | MOVE_PROMOTION);
        return index + 2;
    }
    moveList[index] = encodeMove(from, to, PAWN, MOVE_CAPTURE);
    return index + 1;
}

// Writes the pawn captures of side, the side to move, from moveList[index] on: capturing pawns in
// increasing square order, each one's capture towards the a-file before the one towards the h-file.
// Returns the index after the last move written, or -1 when a pawn could take the opposing king: the
// pawns that attack the king's square are the ones a pawn of the other colour there would attack.
template <int side>
inline int writePawnCaptures(int index) {
    const Position& pos = position;
    constexpr int xside = side ^ 1;
    constexpr int step = pawnStep[side];
    if (pawnAttacks(xside, pos.kingSquare[xside]) & pos.pawns[side]) return -1;
    const Bitboard enemies = pos.occupied[xside];
    // Shift the enemies back onto the squares of the pawns that could take them.
    const Bitboard capturers =
        (side == WHITE ? ((enemies << 9) & NOT_A_FILE) | ((enemies << 7) & NOT_H_FILE)
                       : ((enemies >> 7) & NOT_A_FILE) | ((enemies >> 9) & NOT_H_FILE)) &
        pos.pawns[side];
    forEachSquare(capturers, [&](int from) {
        if (squareFile(from) != 0 && pos.colorAt[from + step - 1] == xside)
            index = writePawnCapture(index, from, from + step - 1, side);
        if (squareFile(from) != 7 && pos.colorAt[from + step + 1] == xside)
            index = writePawnCapture(index, from, from + step + 1, side);
    });
    return index;
}

// Ray directions of the bitboard tables by their 0x88 steps: 16 = S, 1 = E, 17 = SE, 15 = SW, -16 = N,
// -1 = W, -17 = NW, -15 = NE (towards the 8th rank is north). The first four run towards higher squares.
constexpr int RAY_OF_STEP_S = sliders_detail::RAY_S, RAY_OF_STEP_E = sliders_detail::RAY_E,
              RAY_OF_STEP_SE = sliders_detail::RAY_SE, RAY_OF_STEP_SW = sliders_detail::RAY_SW,
              RAY_OF_STEP_N = sliders_detail::RAY_N, RAY_OF_STEP_W = sliders_detail::RAY_W,
              RAY_OF_STEP_NW = sliders_detail::RAY_NW, RAY_OF_STEP_NE = sliders_detail::RAY_NE;
