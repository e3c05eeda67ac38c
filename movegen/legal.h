#pragma once

#include "position/attacks.h"
#include "position/position.h"
#include "position/sliders.h"
#include "position/types.h"

// What the legal test needs to know of the side to move once per list: the pieces giving check and the
// own pieces that stand alone between their king and an enemy slider.
struct LegalityFacts {
    Bitboard checkers;
    Bitboard pinned;
};

// 1 when m is a castling move that the side to move may play now (rights, board and attacks).
int castlingIsLegal(Move m);
// The checkers and pinned pieces of the side to move in the current position.
LegalityFacts findLegalityFacts();
// 1 when the pseudo-legal move m of the side to move leaves its king unattacked; facts must describe the
// current position. En-passant captures and castling are made and unmade to find out.
int moveIsLegal(Move m, const LegalityFacts& facts);
// Reduces the full list of ply searchPly to the legal moves, keeping their order; 0 when the side to
// move could capture the opposing king, else 1 (the list may be empty: mate or stalemate).
int generateLegalMoves();
// Finds the legal move of the current position named by a token; 1 and *move set, or 0 with *move
// unchanged. Expects searchPly 0: it regenerates the list of ply 0.
int parseMove(const char* text, Move* move);

// The sliders of color that attack sq over occupied. Both lookups are made whatever the lines: a test of
// which line could have opened would be mispredicted often, and costs more than the lookup it saves.
inline Bitboard sliderAttackers(int sq, int color, Bitboard occupied) {
    const Position& p = position;
    return ((rookAttacks(sq, occupied) & (p.pieces[ROOK] | p.pieces[QUEEN])) |
            (bishopAttacks(sq, occupied) & (p.pieces[BISHOP] | p.pieces[QUEEN]))) &
           p.occupied[color];
}

// 1 when a slider of color attacks sq over occupied after a move that emptied from, given that nothing of
// color attacked sq before it and that no other square was emptied: such a slider was blocked by the piece
// on from alone, so it stands on the line through sq and from, beyond from. Only the lookup of that line's
// kind is made, and none when the two squares share no line; a slider of the other kind would need another
// emptied square on its own line to sq.
inline int sliderUncovered(int sq, int from, int color, Bitboard occupied) {
    const Position& p = position;
    const int kinds = attackMask[attackIndex(from, sq)];
    if (kinds & (1 << ROOK))
        return (rookAttacks(sq, occupied) & (p.pieces[ROOK] | p.pieces[QUEEN]) & p.occupied[color]) != 0;
    if (kinds & (1 << BISHOP))
        return (bishopAttacks(sq, occupied) & (p.pieces[BISHOP] | p.pieces[QUEEN]) & p.occupied[color]) != 0;
    return 0;
}

// Right after makeMove(m): 1 when the king of the colour that made m stands attacked. moverWasInCheck must
// tell whether it stood attacked before m. A king that was safe can only be uncovered by a slider (through
// the square its piece left: the enemy's pieces stay where they were or are taken, and a leaper's reach
// does not depend on the board), unless the king itself moved or an en-passant capture emptied a second
// square: those take the full test.
inline int moverKingAttackedAfter(Move m, int moverWasInCheck) {
    const Position& p = position;
    const int mover = p.xside;
    if (moverWasInCheck || movePiece(m) == KING || (m & MOVE_EP))
        return squareAttackedBy(p.kingSquare[mover], p.side);
    const Bitboard occupied = p.occupied[WHITE] | p.occupied[BLACK];
    return sliderUncovered(p.kingSquare[mover], moveFrom(m), p.side, occupied);
}

// Right after makeMove(m): 1 when the colour that made m attacks the king of the side now to move. The
// king must not have stood attacked before m (the generators report that case instead of a list): then
// only the piece on the destination or a slider uncovered through the origin can attack it, unless m
// castles or takes en passant, which move or empty a second square and take the full test.
inline int moveGivesCheck(Move m) {
    const Position& p = position;
    const int mover = p.xside;
    const int king = p.kingSquare[p.side];
    if (m & (MOVE_EP | MOVE_CASTLING)) return squareAttackedBy(king, mover);
    const Bitboard occupied = p.occupied[WHITE] | p.occupied[BLACK];
    const int to = moveTo(m);
    if (pieceAttacksSquare(p.board[to], mover, to, king)) return 1;
    return sliderUncovered(king, moveFrom(m), mover, occupied);
}
