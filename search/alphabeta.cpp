/*
 * Alpha-beta search: one template gives the full-window and the zero-window node, and a separate
 * root pass keeps several best lines. A node settles the cheap cases first (mate bound, clock,
 * leaf, draw, stored results), may try a null move, then makes, searches and unmakes its moves in
 * score order, negating each child's score. Position, searchPly and the null-move and reduction
 * flags are shared globals, so a node unmakes its move and restores the flags before it looks at
 * stopSearch. Once that is set, the scores coming back mean nothing and are dropped.
 */
#include "search/alphabeta.h"

#include <cstring>

#include "book/store.h"
#include "eval/evaluate.h"
#include "movegen/legal.h"
#include "movegen/moves.h"
#include "position/attacks.h"
#include "position/make_move.h"
#include "position/position.h"
#include "search/clock.h"
#include "search/ordering.h"
#include "search/quiesce.h"
#include "search/root.h"
#include "search/tt.h"

Move prevPv[PLY_ENTRIES];
Move currentPv[PLY_ENTRIES];
Move lastPv[PLY_ENTRIES];
Move olderPv[PLY_ENTRIES];
int32_t rootSearchCount;
int32_t rootDepth;
int32_t rootBestScore;
int32_t rootMoveNumber;
Move rootMoveSearched;
int32_t rootBestDepth;
int32_t reversiblePlies;
int32_t nullMoveGate;
int32_t inNullMove;
int32_t reducedSearch;

constexpr int MATED = 999999;        // a side mated at ply p scores p - MATED
constexpr int KING_TAKEN = 1000000;  // a side that can take the king at ply p scores KING_TAKEN - p
constexpr int MATE_BOUND = 999900;   // scores beyond this are mate scores
constexpr int ROOT_BEST_BASE = 1000000;
constexpr int FIFTY_MOVE_PLIES = 100;
constexpr int NULL_MOVE_REDUCTION = 3;
constexpr int STORE_PROBE_PLY = 4;  // the store only decides nodes deeper than this
constexpr int QUIET_BAND = 10000;   // moves scored below this are quiet and without hint: reducible

// Lines are indexed by absolute ply: the move goes to line[searchPly] and the child's moves follow
// from the next index. Call it after unmakeMove, so that searchPly is the parent's ply again.
void copyPv(Move* line, const Move* childLine, Move m) {
    int ply = searchPly;
    line[ply] = m;
    int i = ply + 1;
    while (i < SEARCH_PLY_LIMIT && childLine[i] != 0) {
        line[i] = childLine[i];
        ++i;
    }
    line[i] = 0;
}

// 1 when the position repeats one on the search path (the root included) or one that occurred twice in
// the game, or when more than 100 reversible plies lead to it.
static int searchDrawFound() {
    const Position& pos = position;
    int steps = 0;
    int hits = 0;
    int c = pos.xside;
    for (int i = historyIndex() - 1; i > 0; --i, c ^= 1) {
        // The null move counts as irreversible too, so no repetition is found across a pass.
        if (moveIsIrreversible(pos.historyMove[i])) return 0;
        if (c == pos.side && pos.historyKey[i - 1] == pos.key) {
            ++hits;
            if (i >= pos.gamePly || hits == 2) return 1;
        }
        ++steps;
        if (steps > FIFTY_MOVE_PLIES) return 1;
        // Here steps holds the plies made since the root; with reversiblePlies at 97, four
        // reversible search plies make 101 and a draw.
        if (i == pos.gamePly && reversiblePlies + steps > FIFTY_MOVE_PLIES) return 1;
    }
    return 0;
}

// The node frame both searches share; PV selects the full-window variant, which never cuts on a stored
// score, and the zero-window variant, which carries the pruning.
template <bool PV>
static int searchNode(int alpha, int beta, int depth, int inCheck, Move* line, Move* bestMoveOut,
                      int afterNull) {
    const int ply = searchPly;

    Move pvMove = 0;
    // The previous line's move is used once: the first node to reach this ply takes it and clears
    // the entry. Scout nodes inside a null-move search leave it alone.
    if (PV || !inNullMove) {
        pvMove = prevPv[ply];
        prevPv[ply] = 0;
    }
    // Being mated here is the worst a node can score: at ply 4 that is -999995, so a beta of
    // -999997 is reached without searching.
    if (ply > 0 && beta <= ply - MATED) return beta;
    if (pollClock()) return 0;
    if (depth <= 0) return quiesce(alpha, beta, inCheck);
    if (ply > SEARCH_PLY_LIMIT) return evaluate(alpha, beta);

    Move ttMove = 0;
    if (ply > 0) {
        if (searchDrawFound()) return 0;
        if (ply > STORE_PROBE_PLY && (PV || !inNullMove)) {
            int value;
            if (storeProbe(depth, alpha, beta, &value)) return value;
        }
        if (PV) {
            ttMove = probeTranspositionMove(depth, beta);
        } else {
            int value;
            if (probeTranspositionCut(depth, alpha, beta, &value)) return value;
        }
    }

    Move nodeLine[LINE_SIZE];
    int threat = 0;
    // Null move: if passing the turn still holds beta, a real move should too. It is not tried
    // twice in a row, nor in check, where a pass would leave the king to be taken. Depth 5 leaves
    // 2 for the reply; at depth 1 or 2, outside another null-move search, the static score alone
    // decides.
    if (!PV && reducedSearch && !afterNull && nullMoveGate && !inCheck && ply > 2) {
        int e = evaluate(alpha, beta);
        if (e >= beta) {
            if (depth <= 2 && !inNullMove) return beta;
            // No moves are generated here yet, so the child's list may start where this one would.
            moveStart[ply + 1] = moveStart[ply];
            int savedInNullMove = inNullMove;
            inNullMove = 1;
            makeMove(0);
            nodeLine[ply + 1] = 0;
            int v =
                -searchNode<false>(-beta, -beta + 1, depth - NULL_MOVE_REDUCTION, 0, nodeLine, nullptr, 1);
            unmakeMove(0);
            inNullMove = savedInNullMove;
            if (stopSearch) return 0;
            if (v >= beta) return beta;
            // Being mated after a pass marks a threat, which extends each move of this node by a
            // ply.
            threat = beta > -MATE_BOUND && v < -MATE_BOUND;
        }
    }

    // Without a move from the previous line, a search one ply shallower looks for one to try
    // first. That call does the same in turn, so depth 5 runs 4, 3 and 2 before it. If nothing
    // raises alpha, ttMove keeps the table's move.
    if (PV && pvMove == 0 && ply == 1 && depth > 2) {
        nodeLine[ply] = 0;
        searchNode<true>(alpha, beta, depth - 1, inCheck, nodeLine, &ttMove, 0);
        if (stopSearch) return 0;
        pvMove = ttMove;
    }

    int single = 0;
    if (ply > 0) {
        if (inCheck) {
            if (!generateLegalMoves()) return KING_TAKEN - ply;
            int count = moveStart[ply + 1] - moveStart[ply];
            if (count == 0) return ply - MATED;
            single = count == 1;
        } else {
            if (!generateMoves()) return KING_TAKEN - ply;
            if (moveStart[ply + 1] == moveStart[ply]) return 0;
        }
        Move hashMove = pvMove != 0 ? pvMove : (PV ? ttMove : 0);
        scoreMoves(hashMove, killer1[ply], killer2[ply], currentPv[ply], olderPv[ply], moveStart[ply],
                   moveStart[ply + 1] - 1);
    }

    // The move that led here; nothing below this node rewrites its history entry.
    const int h = historyIndex();
    const Move prev = h > 0 ? position.historyMove[h - 1] : 0;
    const int seventhRow = position.side == WHITE ? 1 : 6;
    const int first = moveStart[ply];
    const int end = moveStart[ply + 1];
    int legal = 0;
    Move bestMove = 0;
    for (int i = first; i < end; ++i) {
        Move m = selectNextMove(i, end);
        if ((m & MOVE_CASTLING) && !castlingIsLegal(m)) continue;
        makeMove(m);
        // The child probes the transposition table if it has depth left, else it evaluates.
        if (depth > 1)
            prefetchTransposition();
        else
            prefetchEvaluation();
        // The root's list and the lists of nodes in check hold legal moves only.
        if (ply > 0 && !inCheck && moverKingAttackedAfter(m, 0)) {
            // An illegal move is taken back before legal grows, so that legal == 0 below means
            // mate or stalemate.
            unmakeMove(m);
            continue;
        }
        ++legal;
        if (PV && ply == 0) {
            rootMoveNumber = legal;
            rootMoveSearched = m;
        }
        int givesCheck = moveGivesCheck(m);
        int pawnToSeventh = movePiece(m) == PAWN && squareRow(moveTo(m)) == seventhRow;
        int ext = givesCheck + pawnToSeventh + single + (PV ? 0 : threat);
        // Reasons to extend do not add up: a check by a pawn reaching the seventh gives 2, cut to
        // 1, so newDepth is at most depth.
        if (ext > 1) ext = 1;
        int newDepth = depth - 1 + ext;

        int score;
        nodeLine[ply + 1] = 0;
        if (PV) {
            if (m == pvMove || newDepth < 1) {
                score = -searchNode<true>(-beta, -alpha, newDepth, givesCheck, nodeLine, nullptr, 0);
            } else {
                score = -searchNode<false>(-alpha - 1, -alpha, newDepth, givesCheck, nodeLine, nullptr, 0);
                if (score > alpha) {
                    nodeLine[ply + 1] = 0;
                    score = -searchNode<true>(-beta, -alpha, newDepth, givesCheck, nodeLine, nullptr, 0);
                }
            }
        } else {
            if (legal == 1 || newDepth < 1) {
                score = -searchNode<false>(-beta, -alpha, newDepth, givesCheck, nodeLine, nullptr, 0);
            } else {
                // From the fourth legal move on, a quiet one is searched a ply shallower: at depth
                // 5, 3 instead of 4. The conditions exclude every cause of an extension.
                int reduce = legal > 3 && !givesCheck && !pawnToSeventh && !threat && depth > 2 && !inCheck &&
                             moveScore[i] < QUIET_BAND;
                int savedReducedSearch = reducedSearch;
                // The flag lets the child try a null move; it is restored before the second
                // search, which runs under the node's own flag.
                reducedSearch = reduce;
                score = -searchNode<false>(-alpha - 1, -alpha, newDepth - reduce, givesCheck, nodeLine,
                                           nullptr, 0);
                reducedSearch = savedReducedSearch;
                // With beta = alpha + 1 a score above alpha is already at beta, so only a reduced
                // move is searched again, to confirm it at full depth.
                if (score > alpha && (score < beta || reduce)) {
                    nodeLine[ply + 1] = 0;
                    score = -searchNode<false>(-beta, -alpha, newDepth, givesCheck, nodeLine, nullptr, 0);
                }
            }
        }
        unmakeMove(m);
        if (stopSearch) return 0;

        if (score > alpha) {
            bestMove = m;
            alpha = score;
            if (PV && bestMoveOut != nullptr) *bestMoveOut = m;
            updateKillersAndHistory(m, prev, score);
            if (score >= beta) break;
            if (ply == 0)
                for (int j = 0; j < LINE_SIZE; ++j) line[j] = 0;
            copyPv(line, nodeLine, m);
            if (PV && ply == 0) {
                rootBestScore = score;
                rootBestDepth = depth;
                // A later improvement in the same pass has a larger legal and so a higher score:
                // with rootSearchCount 3 the fifth legal move gets 1000305.
                moveScore[i] = ROOT_BEST_BASE + 100 * rootSearchCount + legal;
                thinkingPrinter(depth, score, clockNow - clockStart, nodeCount, line);
                recordIterationScore(score, depth);
            }
        }
    }

    if (legal == 0) return inCheck ? ply - MATED : 0;
    // When no move raised alpha, bestMove is 0 and alpha is unchanged, an upper bound for the
    // node.
    if (ply > 0) storeTransposition(alpha, bestMove, depth, beta);
    return alpha;
}

// Puts the line of move m with the child's line behind it among the kept lines by its score, dropping the
// last one when wanted are kept already; returns the new count.
static int keepRootLine(int count, int wanted, int score, Move m, const Move* childLine, int32_t* scores,
                        Move (*lines)[LINE_SIZE]) {
    // Insertion from the back: with 50, 20, 10 kept of 3 wanted, a 30 drops the 10 and gives 50,
    // 30, 20. Equal scores go behind the earlier move. wanted must be at least 1, and with a full
    // list the caller passes only scores above the last.
    int at = count < wanted ? count : wanted - 1;
    while (at > 0 && scores[at - 1] < score) {
        scores[at] = scores[at - 1];
        std::memcpy(lines[at], lines[at - 1], LINE_SIZE * sizeof(Move));
        --at;
    }
    scores[at] = score;
    for (Move& entry : lines[at]) entry = 0;
    copyPv(lines[at], childLine, m);
    return count < wanted ? count + 1 : count;
}

// Works like ply 0 of searchNode, but leaves rootBestScore alone and records no iteration score.
// The root moves must already stand between moveStart[0] and moveStart[1].
int searchRootLines(int depth, int wanted, int32_t* scores, Move (*lines)[LINE_SIZE]) {
    Move pvMove = prevPv[0];
    prevPv[0] = 0;
    if (pollClock()) return 0;
    const int h = historyIndex();
    const Move prev = h > 0 ? position.historyMove[h - 1] : 0;
    const int seventhRow = position.side == WHITE ? 1 : 6;
    const int first = moveStart[0];
    const int end = moveStart[1];
    Move nodeLine[LINE_SIZE];
    int count = 0;
    int legal = 0;
    for (int i = first; i < end; ++i) {
        Move m = selectNextMove(i, end);
        if ((m & MOVE_CASTLING) && !castlingIsLegal(m)) continue;
        makeMove(m);
        if (depth > 1)
            prefetchTransposition();
        else
            prefetchEvaluation();
        ++legal;
        rootMoveNumber = legal;
        rootMoveSearched = m;
        int givesCheck = moveGivesCheck(m);
        int pawnToSeventh = movePiece(m) == PAWN && squareRow(moveTo(m)) == seventhRow;
        int newDepth = depth - 1 + (givesCheck || pawnToSeventh ? 1 : 0);
        // Until the lines are all there every move is one of them; then a move must beat the last.
        int bound = count < wanted ? -ROOT_WINDOW : scores[wanted - 1];
        int score;
        nodeLine[1] = 0;
        if (count < wanted || m == pvMove || newDepth < 1) {
            score = -searchNode<true>(-ROOT_WINDOW, -bound, newDepth, givesCheck, nodeLine, nullptr, 0);
        } else {
            score = -searchNode<false>(-bound - 1, -bound, newDepth, givesCheck, nodeLine, nullptr, 0);
            if (score > bound) {
                nodeLine[1] = 0;
                score = -searchNode<true>(-ROOT_WINDOW, -bound, newDepth, givesCheck, nodeLine, nullptr, 0);
            }
        }
        unmakeMove(m);
        // scores and lines may be partly rewritten by now, so 0 tells the caller not to use them.
        if (stopSearch) return 0;
        if (score > bound) {
            updateKillersAndHistory(m, prev, score);
            count = keepRootLine(count, wanted, score, m, nodeLine, scores, lines);
        }
    }
    return count;
}

// bestMoveOut may be nullptr; it is written only when a move raises alpha, so the caller should
// set it beforehand.
int searchPv(int alpha, int beta, int depth, int inCheck, Move* line, Move* bestMoveOut) {
    return searchNode<true>(alpha, beta, depth, inCheck, line, bestMoveOut, 0);
}

int searchScout(int alpha, int beta, int depth, int inCheck, Move* line, int afterNull) {
    return searchNode<false>(alpha, beta, depth, inCheck, line, nullptr, afterNull);
}
