#pragma once

// The straightforward forms of the attack tests and of the legal filter, as they were before the bitboard
// versions replaced them: the reference the fast ones must agree with, answer for answer and move for move.
// Also a walker that visits every node of a legal-move tree, found with the reference filter.

#include <cassert>
#include <iterator>
#include <string>
#include <vector>

#include "movegen/generator_parts.h"
#include "movegen/moves.h"
#include "position/make_move.h"
#include "position/position.h"
#include "position/setup.h"
#include "position/tables.h"
#include "search/bench.h"

// The 0x88 walk from the target towards the attacker.
inline int referencePieceAttacksSquare(int type, int color, int from, int to) {
    const int index = attackIndex(from, to);
    if (!(attackMask[index] & (1 << type))) return 0;
    if (type == BISHOP || type == ROOK || type == QUEEN) {
        const int step = attackStep[index];
        const int origin = to0x88(from);
        for (int x = to0x88(to) + step;; x += step) {
            if (!isOnBoard0x88(x)) return 0;
            if (x == origin) return 1;
            if (position.colorAt[from0x88(x)] != NO_COLOR) return 0;
        }
    }
    if (type == PAWN)
        return color == WHITE ? squareRow(from) > squareRow(to) : squareRow(from) < squareRow(to);
    return 1;
}

// Over the colour's piece list, first hit wins.
inline int referenceSquareAttackedBy(int sq, int color) {
    const Position& p = position;
    for (int slot = p.slotFirst[color]; slot <= p.slotLast[color]; slot++) {
        const int from = p.slotSquare[slot];
        if (from == -1) continue;
        if (referencePieceAttacksSquare(p.board[from], color, from, sq)) return 1;
    }
    return 0;
}

inline int referenceCastlingIsLegal(Move m) {
    const Position& pos = position;
    const int side = pos.side;
    const int xside = pos.xside;
    const int home = castlingHome[side];
    if (pos.kingSquare[side] != home) return 0;
    if (m & MOVE_OO) {
        if (!(pos.castling & kingSideRight[side])) return 0;
        if (pos.board[home + 1] != EMPTY || pos.board[home + 2] != EMPTY) return 0;
        if (pos.board[home + 3] != ROOK || pos.colorAt[home + 3] != side) return 0;
        return !referenceSquareAttackedBy(home, xside) && !referenceSquareAttackedBy(home + 1, xside) &&
               !referenceSquareAttackedBy(home + 2, xside);
    }
    if (m & MOVE_OOO) {
        if (!(pos.castling & queenSideRight[side])) return 0;
        if (pos.board[home - 1] != EMPTY || pos.board[home - 2] != EMPTY || pos.board[home - 3] != EMPTY)
            return 0;
        if (pos.board[home - 4] != ROOK || pos.colorAt[home - 4] != side) return 0;
        return !referenceSquareAttackedBy(home, xside) && !referenceSquareAttackedBy(home - 1, xside) &&
               !referenceSquareAttackedBy(home - 2, xside);
    }
    return 0;
}

// The full generator as it walked the sliders' rays square by square over the 0x88 board.
inline constexpr int REFERENCE_DOUBLE_STEP_ROW[2] = {6, 1};
inline constexpr int REFERENCE_RAY_DIRECTIONS[2][8][9] = {
    {{0}, {0}, {0}, {-17, -15, 17, 15, 0}, {-1, -16, 1, 16, 0}, {-17, -15, -16, -1, 1, 17, 15, 16, 0}},
    {{0}, {0}, {0}, {17, 15, -17, -15, 0}, {1, 16, -1, -16, 0}, {17, 15, 16, 1, -1, -17, -15, -16, 0}},
};

inline int referenceGenerateMoves() {
    const Position& pos = position;
    const int ply = searchPly;
    const int side = pos.side;
    const int xside = pos.xside;
    const int step = pawnStep[side];
    const int enemyKing = pos.kingSquare[xside];
    const Bitboard enemies = pos.occupied[xside];
    const Bitboard empty = ~(pos.occupied[WHITE] | pos.occupied[BLACK]);
    int index = moveStart[ply];

    const int target = enPassantTarget(side);
    if (target != 0) {
        const int pawnSq = target - step;  // the pawn that stepped twice
        if (squareFile(pawnSq) != 7 && pos.board[pawnSq + 1] == PAWN && pos.colorAt[pawnSq + 1] == side)
            moveList[index++] = encodeMove(pawnSq + 1, target, PAWN, MOVE_EP | MOVE_CAPTURE);
        if (squareFile(pawnSq) != 0 && pos.board[pawnSq - 1] == PAWN && pos.colorAt[pawnSq - 1] == side)
            moveList[index++] = encodeMove(pawnSq - 1, target, PAWN, MOVE_EP | MOVE_CAPTURE);
    }

    index = side == WHITE ? writePawnCaptures<WHITE>(index) : writePawnCaptures<BLACK>(index);
    if (index < 0) return reportKingCapture(ply);

    for (int slot = pos.slotFirst[side]; slot <= pos.slotLast[side]; ++slot) {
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
                if (squareRow(from) == REFERENCE_DOUBLE_STEP_ROW[side] && pos.board[to + step] == EMPTY)
                    moveList[index++] = encodeMove(from, to + step, PAWN, 0);
                break;
            }
            case KNIGHT:
            case KING: {
                const Bitboard reach = type == KNIGHT ? knightMask[from] : kingMask[from];
                Bitboard targets = reach & enemies;
                while (targets) {
                    const int to = popLowestSquare(targets);
                    if (to == enemyKing) return reportKingCapture(ply);
                    moveList[index++] = encodeMove(from, to, type, MOVE_CAPTURE);
                }
                targets = reach & empty;
                while (targets) moveList[index++] = encodeMove(from, popLowestSquare(targets), type, 0);
                break;
            }
            default: {
                const int origin = to0x88(from);
                for (const int* u = REFERENCE_RAY_DIRECTIONS[side][type]; *u != 0; ++u) {
                    int x = origin + *u;
                    for (; isOnBoard0x88(x); x += *u) {
                        const int to = from0x88(x);
                        const int color = pos.colorAt[to];
                        if (color == NO_COLOR) {
                            moveList[index++] = encodeMove(from, to, type, 0);
                            continue;
                        }
                        if (color == xside) {
                            if (to == enemyKing) return reportKingCapture(ply);
                            moveList[index++] = encodeMove(from, to, type, MOVE_CAPTURE);
                        }
                        break;
                    }
                }
                break;
            }
        }
    }

    // Castling needs only the rights and the board here; the attack conditions belong to the legal test.
    const int home = castlingHome[side];
    if (pos.kingSquare[side] == home) {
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

// The capture list as the square-by-square walk writes it: pawn captures by increasing square of the pawn
// (towards the a-file first), promotion pushes, then the other pieces by increasing square, a leaper's
// targets by increasing square and a slider's rays in the 0x88 step order, the rook's steps before the
// bishop's. A promotion, with or without capture, is written to a queen and then to a knight.
inline constexpr int REFERENCE_CAPTURE_STEPS[8][5] = {
    {0}, {0}, {0}, {15, 17, -15, -17, 0}, {1, 16, -1, -16, 0}, {1, 16, -1, -16, 0},
};

inline int referenceGenerateCaptures() {
    const Position& pos = position;
    const int ply = searchPly;
    const int side = pos.side;
    const int xside = pos.xside;
    const int step = pawnStep[side];
    int index = moveStart[ply];
    auto writePromotable = [&](int from, int to, Move flags) {
        if (squareRow(to) == promotionRow[side]) {
            moveList[index++] = encodeMove(from, to, QUEEN, flags | MOVE_PROMOTION);
            moveList[index++] = encodeMove(from, to, KNIGHT, flags | MOVE_PROMOTION);
        } else {
            moveList[index++] = encodeMove(from, to, PAWN, flags);
        }
    };
    // A capture of the opposing king leaves an empty list and 0.
    auto kingTaken = [&] {
        moveStart[ply + 1] = moveStart[ply];
        return 0;
    };

    for (int from = 0; from < 64; ++from) {
        if (pos.board[from] != PAWN || pos.colorAt[from] != side) continue;
        for (const int towards : {-1, 1}) {
            const int x = to0x88(from) + 2 * step + towards;
            if (!isOnBoard0x88(x) || pos.colorAt[from0x88(x)] != xside) continue;
            if (pos.board[from0x88(x)] == KING) return kingTaken();
            writePromotable(from, from0x88(x), MOVE_CAPTURE);
        }
    }
    for (int from = 0; from < 64; ++from) {
        if (pos.board[from] != PAWN || pos.colorAt[from] != side) continue;
        if (squareRow(from + step) == promotionRow[side] && pos.board[from + step] == EMPTY)
            writePromotable(from, from + step, 0);
    }
    for (int from = 0; from < 64; ++from) {
        const int type = pos.board[from];
        if (pos.colorAt[from] != side || type == PAWN) continue;
        if (type == KNIGHT || type == KING) {
            for (int to = 0; to < 64; ++to) {
                if (pos.colorAt[to] != xside || !(attackMask[attackIndex(from, to)] & (1 << type))) continue;
                if (pos.board[to] == KING) return kingTaken();
                moveList[index++] = encodeMove(from, to, type, MOVE_CAPTURE);
            }
            continue;
        }
        const int kinds[2] = {type == BISHOP ? BISHOP : ROOK, type == QUEEN ? BISHOP : EMPTY};
        for (const int kind : kinds) {
            for (const int* u = REFERENCE_CAPTURE_STEPS[kind]; kind != EMPTY && *u != 0; ++u) {
                for (int x = to0x88(from) + *u; isOnBoard0x88(x); x += *u) {
                    const int to = from0x88(x);
                    if (pos.colorAt[to] == NO_COLOR) continue;
                    if (pos.colorAt[to] == xside) {
                        if (pos.board[to] == KING) return kingTaken();
                        moveList[index++] = encodeMove(from, to, type, MOVE_CAPTURE);
                    }
                    break;
                }
            }
        }
    }
    moveStart[ply + 1] = index;
    return 1;
}

// Every candidate made and unmade, the legal ones swapped down to the front of the list.
inline int referenceGenerateLegalMoves() {
    if (!generateMoves()) return 0;
    const int ply = searchPly;
    const int end = moveStart[ply + 1];
    int kept = moveStart[ply];
    for (int i = moveStart[ply]; i < end; ++i) {
        const Move m = moveList[i];
        if ((m & MOVE_CASTLING) && !referenceCastlingIsLegal(m)) continue;
        makeMove(m);
        const int legal = !referenceSquareAttackedBy(position.kingSquare[position.xside], position.side);
        unmakeMove(m);
        if (!legal) continue;
        moveList[i] = moveList[kept];
        moveList[kept++] = m;
    }
    moveStart[ply + 1] = kept;
    return 1;
}

// Positions whose trees hold pins, checks, double checks, en passant (legal, pinned, out of check),
// castling through and into attacks, lost rights and promotions with and without capture. The depths keep
// the default run short in the debug builds, which check the whole position at every make and unmake;
// the slow tests walk one ply deeper.
struct ReferenceTree {
    const char* fen;
    int depth;
};
inline constexpr ReferenceTree REFERENCE_TREES[] = {
    {START_FEN, 2},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 2},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 3},
    {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 2},
    {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 2},
    {"r3k2r/1b4bq/8/8/8/8/7B/R3K2R w KQkq - 0 1", 2},
    {"8/8/8/4k3/3Pp3/8/8/4K3 b - d3 0 1", 3},
    {"8/8/1k6/2b5/2pP4/8/5K2/8 b - d3 0 1", 3},
    {"8/8/8/K1pP3r/8/8/8/7k w - c6 0 1", 3},
    {"3k4/3p4/8/K1P4r/8/8/8/8 b - - 0 1", 4},
    {"4k3/8/8/8/1b2r3/8/3N4/R3K2R w KQ - 0 1", 3},
};

// The reference trees and the bench positions' trees two plies deep: the full boards of the bench put
// sliders behind pieces on every kind of line.
inline std::vector<ReferenceTree> referenceAndBenchTrees() {
    std::vector<ReferenceTree> trees(std::begin(REFERENCE_TREES), std::end(REFERENCE_TREES));
    for (int i = 0; i < benchPositionCount; ++i) trees.push_back({benchPositions[i], 2});
    return trees;
}

// Calls visit at every node of the legal-move tree of the given depth below the current position, the
// root and the leaves included; with illegal set also in every position a pseudo-legal move that leaves
// the mover's king attacked leads to (there the side to move can take the king).
template <typename Visit>
void walkReferenceTree(int depth, bool illegal, Visit& visit) {
    visit();
    if (depth == 0) return;
    if (!generateMoves()) return;
    const std::vector<Move> pseudo(moveList + moveStart[searchPly], moveList + moveStart[searchPly + 1]);
    referenceGenerateLegalMoves();
    const std::vector<Move> legal(moveList + moveStart[searchPly], moveList + moveStart[searchPly + 1]);
    for (const Move m : legal) {
        makeMove(m);
        walkReferenceTree(depth - 1, illegal, visit);
        unmakeMove(m);
    }
    if (!illegal) return;
    for (const Move m : pseudo) {
        if (m & MOVE_CASTLING) continue;
        bool isLegal = false;
        for (const Move l : legal) isLegal = isLegal || l == m;
        if (isLegal) continue;
        makeMove(m);
        visit();
        unmakeMove(m);
    }
}
