/*
 * Scores a range of the move list, pricing ordinary captures by the exchange that follows on the
 * target square. The mover is lifted off colorAt, the sides then capture in turn with their
 * lowest-typed attacker, and each lifted piece is put back on the way out. The board array keeps
 * its contents throughout, so piece types stay readable.
 */
#include "tests/search/ordering_reference.h"

#include "position/position.h"
#include "position/tables.h"
#include "search/ordering.h"

constexpr int NO_TYPE = 7;

// Returns -1 when nothing of colour c attacks sq. Equal types go to the earlier slot, and lifted
// pieces drop out because their colorAt no longer equals c.
static int leastValuableAttacker(int sq, int c) {
    int bestType = NO_TYPE;
    int bestSquare = -1;
    int target = to0x88(sq);
    for (int slot = position.slotFirst[c]; slot <= position.slotLast[c]; ++slot) {
        int x = position.slotSquare[slot];
        if (x < 0 || position.colorAt[x] != c) continue;
        int type = position.board[x];
        if (type >= bestType) continue;
        int index = attackIndex(x, sq);
        if (!(attackMask[index] & (1 << type))) continue;
        if (type == BISHOP || type == ROOK || type == QUEEN) {
            int step = attackStep[index];
            int origin = to0x88(x);
            // Walks from the target to the attacker without an edge test, relying on attackMask to
            // have put both on one line. Lifted pieces read as empty, so sliders behind them join
            // in.
            int v = target + step;
            while (v != origin && position.colorAt[from0x88(v)] == NO_COLOR) v += step;
            if (v != origin) continue;
        } else if (type == PAWN) {
            int attacks = c == WHITE ? squareRow(x) > squareRow(sq) : squareRow(x) < squareRow(sq);
            if (!attacks) continue;
        }
        bestType = type;
        bestSquare = x;
        if (type == PAWN) break;
    }
    return bestSquare;
}

// Side c may stop at the current balance or capture the piece of type t. With a knight worth 350
// and a bishop 360, a bishop taking a pawn-defended knight enters with window (-350, 10); the
// pawn's recapture makes the result 10. Totals in gained are not rolled back, so refill it before
// each exchange.
int referenceExchangeValue(int alpha, int beta, int sq, int c, int t, int32_t gained[2]) {
    int balance = gained[c] - gained[c ^ 1];
    if (balance > alpha) alpha = balance;
    if (alpha >= beta) return beta;
    int from = leastValuableAttacker(sq, c);
    if (from < 0) return alpha;
    int attacker = position.board[from];
    gained[c] += pieceValue[t];
    position.colorAt[from] = NO_COLOR;
    int r = -referenceExchangeValue(-beta, -alpha, sq, c ^ 1, attacker, gained);
    position.colorAt[from] = c;
    if (r > alpha) alpha = r;
    return alpha < beta ? alpha : beta;
}

static int opponentExchangeResult(Move m) {
    int from = moveFrom(m);
    int to = moveTo(m);
    int t = movePiece(m);
    int side = position.side;
    int v = pieceValue[position.board[to]];
    int32_t gained[2];
    gained[side] = v;
    gained[side ^ 1] = 0;
    position.colorAt[from] = NO_COLOR;
    int r = referenceExchangeValue(-v, pieceValue[t] - v, to, side ^ 1, t, gained);
    position.colorAt[from] = side;
    return r;
}

void referenceScoreMoves(Move hashMove, Move killerA, Move killerB, Move pvMove, Move olderPvMove, int first,
                         int last) {
    for (int i = first; i <= last; ++i) {
        Move m = moveList[i];
        int s = 0;
        if (m & MOVE_CAPTURE) {
            if (m & MOVE_EP)
                s = 200;
            else
                s = 7 - movePiece(m) - opponentExchangeResult(m);
        }
        if (m & MOVE_PROMOTION) s += pieceValue[movePiece(m)];
        if (m == hashMove)
            s = 12220;
        else if (m == killerA)
            s += 100;
        else if (m == killerB)
            s += 30;
        else if (m == pvMove)
            s += 20;
        else if (m == olderPvMove)
            s += 10;
        // Losing captures get the bonus too: -6 becomes 9994. The hash move ends at 22220.
        if (s > 0 || (m & (MOVE_CAPTURE | MOVE_PROMOTION)))
            s += 10000;
        else
            s += historyTable[position.slotAt[moveFrom(m)]][moveTo(m)];
        moveScore[i] = s;
    }
}
