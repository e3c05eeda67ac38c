#include "movegen/legal.h"

#include <cstring>

#include "movegen/chess960_castling.h"
#include "movegen/generator_parts.h"
#include "movegen/moves.h"
#include "position/attacks.h"
#include "position/make_move.h"
#include "position/move_text.h"
#include "position/position.h"
#include "position/sliders.h"

int castlingIsLegal(Move m) {
    const Position& pos = position;
    if (pos.chess960) return chess960CastlingIsLegal(m);
    const int side = pos.side;
    const int xside = pos.xside;
    const int home = castlingHome[side];
    if (pos.kingSquare[side] != home) return 0;
    if (m & MOVE_OO) {
        if (!(pos.castling & kingSideRight[side])) return 0;
        if (pos.board[home + 1] != EMPTY || pos.board[home + 2] != EMPTY) return 0;
        if (pos.board[home + 3] != ROOK || pos.colorAt[home + 3] != side) return 0;
        return !squareAttackedBy(home, xside) && !squareAttackedBy(home + 1, xside) &&
               !squareAttackedBy(home + 2, xside);
    }
    if (m & MOVE_OOO) {
        if (!(pos.castling & queenSideRight[side])) return 0;
        if (pos.board[home - 1] != EMPTY || pos.board[home - 2] != EMPTY || pos.board[home - 3] != EMPTY)
            return 0;
        if (pos.board[home - 4] != ROOK || pos.colorAt[home - 4] != side) return 0;
        // The rook passes b1 (b8), the king does not: an attack there does not matter.
        return !squareAttackedBy(home, xside) && !squareAttackedBy(home - 1, xside) &&
               !squareAttackedBy(home - 2, xside);
    }
    return 0;
}

LegalityFacts findLegalityFacts() {
    const Position& pos = position;
    const int side = pos.side;
    const int xside = pos.xside;
    const int king = pos.kingSquare[side];
    const Bitboard occupied = pos.occupied[WHITE] | pos.occupied[BLACK];
    const Bitboard enemies = pos.occupied[xside];
    LegalityFacts facts;
    facts.checkers = attackersOf(king, xside, occupied);
    facts.pinned = 0;
    // Enemy sliders that would see the king over an empty board; one own piece alone between pins it.
    Bitboard snipers = ((rookAttacks(king, 0) & (pos.pieces[ROOK] | pos.pieces[QUEEN])) |
                        (bishopAttacks(king, 0) & (pos.pieces[BISHOP] | pos.pieces[QUEEN]))) &
                       enemies;
    while (snipers) {
        const Bitboard between = squaresBetween(king, popLowestSquare(snipers)) & occupied;
        if (between && !(between & (between - 1)) && (between & pos.occupied[side])) facts.pinned |= between;
    }
    return facts;
}

// 1 when the mover's king would stand attacked after m; the slow and certain way, by making the move.
static int leavesKingAttacked(Move m) {
    makeMove(m);
    const int attacked = squareAttackedBy(position.kingSquare[position.xside], position.side);
    unmakeMove(m);
    return attacked;
}

// The squares a piece other than the king may move to: any when the king is not in check, the checker and
// the squares between it and the king in a single check, none in a double check.
static inline Bitboard allowedTargets(const LegalityFacts& facts, int king) {
    if (!facts.checkers) return ~Bitboard{0};
    if (facts.checkers & (facts.checkers - 1)) return 0;
    return squaresBetween(king, lowestSquare(facts.checkers)) | facts.checkers;
}

// moveIsLegal with the king's square and the allowed targets found once for the whole list.
static inline int moveIsLegalGiven(Move m, const LegalityFacts& facts, int king, Bitboard allowed) {
    const Position& pos = position;
    if (m & (MOVE_EP | MOVE_CASTLING)) {
        if ((m & MOVE_CASTLING) && !castlingIsLegal(m)) return 0;
        return !leavesKingAttacked(m);
    }
    const int from = moveFrom(m);
    const int to = moveTo(m);
    if (from == king) {
        // Attacks on the destination look through the square the king leaves; a piece taken on to attacks
        // nothing there, since no piece attacks its own square.
        const Bitboard occupied = (pos.occupied[WHITE] | pos.occupied[BLACK]) ^ squareBit(from);
        return attackersOf(to, pos.xside, occupied) == 0;
    }
    // Out of check a piece may go anywhere it reaches, in check only onto the checker or between; a pinned
    // piece only along the line through its king and its pinner.
    if (!(allowed & squareBit(to))) return 0;
    return !(facts.pinned & squareBit(from)) || (lineThrough(king, from) & squareBit(to)) != 0;
}

int moveIsLegal(Move m, const LegalityFacts& facts) {
    const int king = position.kingSquare[position.side];
    return moveIsLegalGiven(m, facts, king, allowedTargets(facts, king));
}

int generateLegalMoves() {
    if (!generateMoves()) return 0;
    const int ply = searchPly;
    const int end = moveStart[ply + 1];
    const LegalityFacts facts = findLegalityFacts();
    const int king = position.kingSquare[position.side];
    const Bitboard allowed = allowedTargets(facts, king);
    int kept = moveStart[ply];
    for (int i = moveStart[ply]; i < end; ++i) {
        const Move m = moveList[i];
        if (!moveIsLegalGiven(m, facts, king, allowed)) continue;
        moveList[i] = moveList[kept];
        moveList[kept++] = m;
    }
    moveStart[ply + 1] = kept;
    return 1;
}

constexpr int SQ_G1 = 62;
constexpr int SQ_C1 = 58;
constexpr int SQ_G8 = 6;
constexpr int SQ_C8 = 2;
constexpr Move PIECE_FIELD = 0x7000u;

static int promotionType(char letter) {
    if (letter >= 'A' && letter <= 'Z') letter = static_cast<char>(letter - 'A' + 'a');
    switch (letter) {
        case 'n':
            return KNIGHT;
        case 'b':
            return BISHOP;
        case 'r':
            return ROOK;
        default:
            return QUEEN;
    }
}

// The wing a castling word names in Chess960 (O-O, 0-0 or o-o and their long forms), as its move flag;
// 0 for any other text.
static Move castlingWordFlag(const char* text) {
    const char mark = text[0];
    if (mark != 'O' && mark != '0' && mark != 'o') return 0;
    char shortForm[4] = {mark, '-', mark, '\0'};
    char longForm[6] = {mark, '-', mark, '-', mark, '\0'};
    if (std::strcmp(text, shortForm) == 0) return MOVE_OO;
    if (std::strcmp(text, longForm) == 0) return MOVE_OOO;
    return 0;
}

// The king's destination of a Chess960 castling move: g or c on its first row.
static int castlingKingDestination(Move m) { return (squareRow(moveFrom(m)) << 3) + ((m & MOVE_OO) ? 6 : 2); }

// Chess960 move text: the king taking its own rook (e1h1) as every move of the list is written; a castling
// word; or, when no move has these squares, the standard form of a king's two-square step to its
// castling destination (e1g1 for the rook on h1), which names one castling at most.
static int parseChess960Move(const char* text, Move* move) {
    const Move word = castlingWordFlag(text);
    int from = -1;
    int to = -1;
    if (word == 0) {
        if (std::strlen(text) < 4) return 0;
        from = squareFromName(text);
        to = squareFromName(text + 2);
        if (from < 0 || to < 0) return 0;
    }
    generateLegalMoves();
    Move standardForm = 0;
    for (int i = moveStart[0]; i < moveStart[1]; i++) {
        Move m = moveList[i];
        if (word != 0) {
            if (!(m & word)) continue;
            *move = m;
            return 1;
        }
        if ((m & MOVE_CASTLING) && moveFrom(m) == from && castlingKingDestination(m) == to &&
            (to - from == 2 || from - to == 2))
            standardForm = m;
        if (moveFrom(m) != from || moveTo(m) != to) continue;
        if (m & MOVE_PROMOTION) {
            int type = std::strlen(text) <= 4 ? QUEEN : promotionType(text[4]);
            m = (m & ~PIECE_FIELD) | (static_cast<Move>(type) << 12);
        }
        *move = m;
        return 1;
    }
    if (standardForm == 0) return 0;
    *move = standardForm;
    return 1;
}

int parseMove(const char* text, Move* move) {
    if (position.chess960) return parseChess960Move(text, move);
    size_t length = std::strlen(text);
    int from = -1;
    int to = -1;
    if (length >= 4) {
        from = squareFromName(text);
        to = squareFromName(text + 2);
    }
    if (from < 0 || to < 0) {
        bool white = position.side == WHITE;
        if (std::strcmp(text, "o-o") == 0) {
            from = white ? SQ_E1 : SQ_E8;
            to = white ? SQ_G1 : SQ_G8;
        } else if (std::strcmp(text, "o-o-o") == 0) {
            from = white ? SQ_E1 : SQ_E8;
            to = white ? SQ_C1 : SQ_C8;
        } else {
            return 0;
        }
    }
    generateLegalMoves();
    for (int i = moveStart[0]; i < moveStart[1]; i++) {
        Move m = moveList[i];
        if (moveFrom(m) != from || moveTo(m) != to) continue;
        if (m & MOVE_PROMOTION) {
            int type = length <= 4 ? QUEEN : promotionType(text[4]);
            m = (m & ~PIECE_FIELD) | (static_cast<Move>(type) << 12);
        }
        *move = m;
        return 1;
    }
    return 0;
}
