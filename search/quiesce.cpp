#include "search/quiesce.h"

#include "eval/evaluate.h"
#include "movegen/captures.h"
#include "movegen/legal.h"
#include "position/attacks.h"
#include "position/make_move.h"
#include "position/position.h"
#include "search/clock.h"
#include "search/ordering.h"

constexpr int MATED = 999999;        // a side mated at ply p scores p - MATED
constexpr int KING_TAKEN = 1000000;  // a side that can take the king at ply p scores KING_TAKEN - p
// Captures scored at or below this lose material by the exchange test and are left out.
constexpr int LOSING_CAPTURE_LIMIT = 10000;

int quiesce(int alpha, int beta, int inCheck) {
    int ply = searchPly;
    if (pollClock()) return 0;
    if (beta <= ply - MATED) return beta;
    if (ply > SEARCH_PLY_LIMIT) return evaluate(alpha, beta);

    if (inCheck) {
        if (!generateLegalMoves()) return KING_TAKEN - ply;
        if (moveStart[ply + 1] == moveStart[ply]) return ply - MATED;
    } else {
        int standPat = evaluate(alpha, beta);
        if (standPat >= alpha) alpha = standPat;
        if (standPat >= beta) return alpha;
        if (!generateCaptures()) return KING_TAKEN - ply;
    }

    int first = moveStart[ply];
    int end = moveStart[ply + 1];
    scoreMovesForSelection(0, 0, 0, 0, 0, first, end - 1);
    for (int i = first; i < end; ++i) {
        Move m = selectNextScoredMove(i, end);
        if ((m & MOVE_CASTLING) && !castlingIsLegal(m)) continue;
        int worthSearching =
            (m & MOVE_PROMOTION) || inCheck || ((m & MOVE_CAPTURE) && moveScore[i] > LOSING_CAPTURE_LIMIT);
        // Promotions score above the limit, and the moves come in falling order: out of check, the first
        // move not worth searching is followed only by more of them.
        if (!worthSearching) break;
        makeMove(m);
        prefetchEvaluation();
        int childInCheck = moveGivesCheck(m);
        int score = -quiesce(-beta, -alpha, childInCheck);
        unmakeMove(m);
        if (score >= alpha) alpha = score;
        if (alpha >= beta) return alpha;
    }
    return alpha;
}
