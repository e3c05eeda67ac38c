#include "search/ordering.h"

#include "position/position.h"
#include "position/sliders.h"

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

// The square of the attacker with the lowest piece-list slot: between two attackers of one type the
// exchange takes the one that a scan of the piece list meets first.
static int firstSlotSquare(Bitboard attackers) {
    int best = popLowestSquare(attackers);
    while (attackers) {
        int x = popLowestSquare(attackers);
        if (position.slotAt[x] < position.slotAt[best]) best = x;
    }
    return best;
}

// Every piece not in removed that attacks sq through the board without the removed pieces, both colours.
// The rays are traced only when a slider stands on one of the lines through sq at all.
static inline Bitboard exchangeAttackers(int sq, Bitboard removed, Bitboard occupied,
                                         Bitboard diagonalSliders, Bitboard straightSliders) {
    const Position& p = position;
    Bitboard attackers = (pawnAttacks(BLACK, sq) & p.pawns[WHITE]) |
                         (pawnAttacks(WHITE, sq) & p.pawns[BLACK]) | (knightAttacks(sq) & p.pieces[KNIGHT]) |
                         (kingAttacks(sq) & p.pieces[KING]);
    attackers &= ~removed;
    if (diagonalSliders & bishopAttacks(sq, 0)) attackers |= bishopAttacks(sq, occupied) & diagonalSliders;
    if (straightSliders & rookAttacks(sq, 0)) attackers |= rookAttacks(sq, occupied) & straightSliders;
    return attackers;
}

// The exchange with the pieces already used kept in a set instead of colorAt marks, so that the board
// arrays are only read. Each capture is a node with one child (the least valuable recapture) searched
// with the negated window, and a node's result is its child's negated: a fail-hard node returns a value
// inside its window, so the parent's raise of alpha and cap at beta leave the negated child's value as it
// is. The chain is therefore walked as a loop, and only the sign of the last node's result is kept.
// The attackers of sq are found once and kept up to date as pieces are used: a used piece blocks nothing,
// and only sliders on the line from sq through it can attack through its square, so the rays of that
// kind are traced again. At each step c's least valuable attacker is taken, among pieces of one type the
// one with the lowest piece-list slot (the one a scan of the piece list meets first).
static int exchangeOn(int alpha, int beta, int sq, int c, int t, int32_t gained[2], Bitboard removed) {
    const Position& p = position;
    Bitboard occupied = (p.occupied[WHITE] | p.occupied[BLACK]) & ~removed;
    const Bitboard queens = p.pieces[QUEEN] & occupied;
    const Bitboard diagonalSliders = (p.pieces[BISHOP] & occupied) | queens;
    const Bitboard straightSliders = (p.pieces[ROOK] & occupied) | queens;
    Bitboard attackers = exchangeAttackers(sq, removed, occupied, diagonalSliders, straightSliders);
    // The material of the side to capture and of the other, kept apart from gained until the chain ends.
    int32_t own = gained[c];
    int32_t other = gained[c ^ 1];
    int sign = 1;
    int result;
    for (;;) {
        const int balance = own - other;
        if (balance > alpha) alpha = balance;
        if (alpha >= beta) {
            result = beta;
            break;
        }
        const Bitboard mine = attackers & p.occupied[c];
        if (!mine) {
            result = alpha;
            break;
        }
        // A lone attacker is the least valuable one; of several, the cheapest type and in it the first slot.
        int from;
        int type;
        if (!(mine & (mine - 1))) {
            from = lowestSquare(mine);
            type = p.board[from];
        } else {
            type = PAWN;
            Bitboard candidates = mine & p.pieces[PAWN];
            while (!candidates) candidates = mine & p.pieces[++type];
            from = firstSlotSquare(candidates);
        }
        own += pieceValue[t];
        t = type;
        const Bitboard fromBit = squareBit(from);
        occupied ^= fromBit;
        attackers ^= fromBit;
        if (bishopAttacks(sq, 0) & fromBit)
            attackers |= bishopAttacks(sq, occupied) & diagonalSliders & occupied;
        else if (rookAttacks(sq, 0) & fromBit)
            attackers |= rookAttacks(sq, occupied) & straightSliders & occupied;
        c ^= 1;
        const int32_t capturer = own;
        own = other;
        other = capturer;
        const int parentAlpha = alpha;
        alpha = -beta;
        beta = -parentAlpha;
        sign = -sign;
    }
    gained[c] = own;
    gained[c ^ 1] = other;
    return sign * result;
}

int exchangeValue(int alpha, int beta, int sq, int c, int t, int32_t gained[2]) {
    Bitboard removed = 0;
    for (Bitboard b = position.occupied[WHITE] | position.occupied[BLACK]; b;) {
        int x = popLowestSquare(b);
        if (position.colorAt[x] == NO_COLOR) removed |= squareBit(x);
    }
    return exchangeOn(alpha, beta, sq, c, t, gained, removed);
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
    return exchangeOn(-v, pieceValue[t] - v, to, side ^ 1, t, gained, squareBit(from));
}

// The destinations of the five hint moves: a move to any other square is none of them, which one test
// tells for most of a list.
static inline Bitboard hintDestinationsOf(Move hashMove, Move killerA, Move killerB, Move pvMove,
                                          Move olderPvMove) {
    return squareBit(moveTo(hashMove)) | squareBit(moveTo(killerA)) | squareBit(moveTo(killerB)) |
           squareBit(moveTo(pvMove)) | squareBit(moveTo(olderPvMove));
}

// The bonuses and the band on top of a move's material part s: the hash move replaces the part.
static inline int finishScore(Move m, int s, Move hashMove, Move killerA, Move killerB, Move pvMove,
                              Move olderPvMove, Bitboard hintDestinations) {
    if (hintDestinations & squareBit(moveTo(m))) {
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
    }
    if (s > 0 || (m & (MOVE_CAPTURE | MOVE_PROMOTION)))
        s += ORDERING_BAND;
    else
        s += historyTable[position.slotAt[moveFrom(m)]][moveTo(m)];
    return s;
}

// 1 for a move that is neither a capture nor a promotion and goes where no hint move goes: finishScore
// gives it its history counter and nothing else.
static inline int isPlainQuiet(Move m, Bitboard hintDestinations) {
    return !(m & (MOVE_CAPTURE | MOVE_PROMOTION)) && !(hintDestinations & squareBit(moveTo(m)));
}

void scoreMoves(Move hashMove, Move killerA, Move killerB, Move pvMove, Move olderPvMove, int first,
                int last) {
    const Bitboard hints = hintDestinationsOf(hashMove, killerA, killerB, pvMove, olderPvMove);
    for (int i = first; i <= last; ++i) {
        Move m = moveList[i];
        if (isPlainQuiet(m, hints)) {
            moveScore[i] = historyTable[position.slotAt[moveFrom(m)]][moveTo(m)];
            continue;
        }
        int s = 0;
        if (m & MOVE_CAPTURE) {
            if (m & MOVE_EP)
                s = EN_PASSANT_SCORE;
            else
                s = CAPTURER_BIAS - movePiece(m) - opponentExchangeResult(m);
        }
        if (m & MOVE_PROMOTION) s += pieceValue[movePiece(m)];
        moveScore[i] = finishScore(m, s, hashMove, killerA, killerB, pvMove, olderPvMove, hints);
    }
}

// 1 for an entry whose score still assumes that the opponent gets nothing back on the destination; only
// scoreMovesForSelection and selectNextScoredMove write it, for the entries they score and move.
static uint8_t exchangePending[MOVE_STACK_SIZE];

void scoreMovesForSelection(Move hashMove, Move killerA, Move killerB, Move pvMove, Move olderPvMove,
                            int first, int last) {
    const Bitboard hints = hintDestinationsOf(hashMove, killerA, killerB, pvMove, olderPvMove);
    for (int i = first; i <= last; ++i) {
        Move m = moveList[i];
        if (isPlainQuiet(m, hints)) {
            moveScore[i] = historyTable[position.slotAt[moveFrom(m)]][moveTo(m)];
            exchangePending[i] = 0;
            continue;
        }
        int s = 0;
        int pending = 0;
        if (m & MOVE_CAPTURE) {
            if (m & MOVE_EP) {
                s = EN_PASSANT_SCORE;
            } else {
                // The opponent's result is at least minus the piece taken: the score it gives is the highest
                // the capture can have.
                s = CAPTURER_BIAS - movePiece(m) + pieceValue[position.board[moveTo(m)]];
                pending = m != hashMove;
            }
        }
        if (m & MOVE_PROMOTION) s += pieceValue[movePiece(m)];
        moveScore[i] = finishScore(m, s, hashMove, killerA, killerB, pvMove, olderPvMove, hints);
        exchangePending[i] = static_cast<uint8_t>(pending);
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

// Exchanges the list entries i and j, moves and scores.
static inline void swapListEntries(int i, int j) {
    Move m = moveList[j];
    int32_t s = moveScore[j];
    moveList[j] = moveList[i];
    moveScore[j] = moveScore[i];
    moveList[i] = m;
    moveScore[i] = s;
}

// The first entry of i..end-1 with the highest score; the best score so far stays in a register rather
// than being read again behind every entry.
static inline int firstBestEntry(int i, int end) {
    int best = i;
    int32_t bestScore = moveScore[i];
    for (int j = i + 1; j < end; ++j) {
        const int32_t s = moveScore[j];
        if (s > bestScore) {
            best = j;
            bestScore = s;
        }
    }
    return best;
}

Move selectNextMove(int i, int end) {
    const int best = firstBestEntry(i, end);
    if (best != i) swapListEntries(i, best);
    return moveList[i];
}

// The position is the one the list was scored in (every child search has been taken back), so the
// exchange comes out as it would have then; the bound it replaces was the piece taken with nothing back.
Move selectNextScoredMove(int i, int end) {
    for (;;) {
        const int best = firstBestEntry(i, end);
        // A bound that wins the scan is made exact and the scan repeated. An exact winner is the move the
        // scan of exact scores picks: every bound is at least its exact score, and a bound equal to the
        // winner's score stands behind it.
        if (exchangePending[best]) {
            const Move m = moveList[best];
            moveScore[best] -= pieceValue[position.board[moveTo(m)]] + opponentExchangeResult(m);
            exchangePending[best] = 0;
            continue;
        }
        if (best != i) {
            swapListEntries(i, best);
            exchangePending[best] = exchangePending[i];  // the winner is exact
            exchangePending[i] = 0;
        }
        return moveList[i];
    }
}
