#include "search/ordering.h"

#include "position/position.h"
#include "position/tables.h"

Move killer1[PLY_ENTRIES];
Move killer2[PLY_ENTRIES];
int32_t historyTable[32][64];

// Any capture, promotion or move with a hint bonus lands above every history counter.
constexpr int ORDERING_BAND = 10000;
constexpr int HASH_MOVE_SCORE = 12220;
constexpr int EN_PASSANT_SCORE = 200;
constexpr int KILLER_A_BONUS = 100;
constexpr int KILLER_B_BONUS = 30;
constexpr int PV_BONUS = 20;
constexpr int OLDER_PV_BONUS = 10;
// Prefers the cheaper capturer among captures that win the same material.
constexpr int CAPTURER_BIAS = 7;
constexpr int HISTORY_CAP = 10000;
constexpr int MATE_BOUND = 999900;
constexpr int NO_TYPE = 7;

// The square of c's least valuable piece that attacks sq, looking through pieces already used in the
// exchange (their squares are marked NO_COLOR); -1 when c has none.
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

int exchangeValue(int alpha, int beta, int sq, int c, int t, int32_t gained[2]) {
    int balance = gained[c] - gained[c ^ 1];
    if (balance > alpha) alpha = balance;
    if (alpha >= beta) return beta;
    int from = leastValuableAttacker(sq, c);
    if (from < 0) return alpha;
    int attacker = position.board[from];
    gained[c] += pieceValue[t];
    position.colorAt[from] = NO_COLOR;
    int r = -exchangeValue(-beta, -alpha, sq, c ^ 1, attacker, gained);
    position.colorAt[from] = c;
    if (r > alpha) alpha = r;
    return alpha < beta ? alpha : beta;
}

// The capturing side's material outcome on the destination, from the opponent's side of the exchange.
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
    int r = exchangeValue(-v, pieceValue[t] - v, to, side ^ 1, t, gained);
    position.colorAt[from] = side;
    return r;
}

void scoreMoves(Move hashMove, Move killerA, Move killerB, Move pvMove, Move olderPvMove, int first,
                int last) {
    for (int i = first; i <= last; ++i) {
        Move m = moveList[i];
        int s = 0;
        if (m & MOVE_CAPTURE) {
            if (m & MOVE_EP)
                s = EN_PASSANT_SCORE;
            else
                s = CAPTURER_BIAS - movePiece(m) - opponentExchangeResult(m);
        }
        if (m & MOVE_PROMOTION) s += pieceValue[movePiece(m)];
        if (m == hashMove)
            s = HASH_MOVE_SCORE;
        else if (m == killerA)
            s += KILLER_A_BONUS;
        else if (m == killerB)
            s += KILLER_B_BONUS;
        else if (m == pvMove)
            s += PV_BONUS;
        else if (m == olderPvMove)
            s += OLDER_PV_BONUS;
        if (s > 0 || (m & (MOVE_CAPTURE | MOVE_PROMOTION)))
            s += ORDERING_BAND;
        else
            s += historyTable[position.slotAt[moveFrom(m)]][moveTo(m)];
        moveScore[i] = s;
    }
}

void clearHistoryTable() {
    for (auto& row : historyTable)
        for (int32_t& counter : row) counter = 0;
}

void halveHistoryTable() {
    for (auto& row : historyTable)
        for (int32_t& counter : row) counter /= 2;
}

void updateKillersAndHistory(Move m, Move prev, int score) {
    int ply = searchPly;
    if (moveTo(m) != moveTo(prev) && m != killer1[ply]) {
        killer2[ply] = killer1[ply];
        killer1[ply] = m;
    }
    int32_t& counter = historyTable[position.slotAt[moveFrom(m)]][moveTo(m)];
    counter += score > MATE_BOUND ? 5 : 1;
    if (counter > HISTORY_CAP) counter = HISTORY_CAP;
}

Move selectNextMove(int i, int end) {
    int best = i;
    for (int j = i + 1; j < end; ++j)
        if (moveScore[j] > moveScore[best]) best = j;
    if (best != i) {
        Move m = moveList[best];
        int32_t s = moveScore[best];
        moveList[best] = moveList[i];
        moveScore[best] = moveScore[i];
        moveList[i] = m;
        moveScore[i] = s;
    }
    return moveList[i];
}
