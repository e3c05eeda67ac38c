/*
 * Converts between coordinate text such as e2e4 or e7e8q and a packed Move. Parsing finds the two
 * squares, from their names or from o-o and o-o-o for the side to move, then picks the matching
 * entry out of a freshly generated legal move list, so the result keeps the generator's flags.
 */
#include "driver/move_text.h"

#include <cstring>

#include "movegen/legal.h"
#include "position/position.h"

// Indexed by the piece field of a promotion; only knight to queen occur.
static constexpr const char* promotionLetters[8] = {"", "p", "n", "b", "r", "q", "k", ""};

// Squares count eight to a rank from the eighth rank down: c8 is 2, g8 is 6, c1 is 58.
constexpr int SQ_G1 = 62;
constexpr int SQ_C1 = 58;
constexpr int SQ_G8 = 6;
constexpr int SQ_C8 = 2;
constexpr Move PIECE_FIELD = 0x7000u;

// Looks at two characters only, so parseMove can point it into the middle of a move.
int squareFromName(const char* text) {
    for (int sq = 0; sq < 64; sq++) {
        if (squareNames[sq][0] == text[0] && squareNames[sq][1] == text[1]) return sq;
    }
    return -1;
}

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

int parseMove(const char* text, Move* move) {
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
            // The first promotion found between these squares serves for whichever piece was
            // asked: its piece field is replaced, so e7e8n gives a knight, while e7e8 gives a
            // queen.
            int type = length <= 4 ? QUEEN : promotionType(text[4]);
            m = (m & ~PIECE_FIELD) | (static_cast<Move>(type) << 12);
        }
        *move = m;
        return 1;
    }
    return 0;
}

// The buffer needs six bytes: four for the squares, one for a promotion letter, one for the
// terminator.
char* moveToText(Move m, char* buffer) {
    const char* fromName = squareNames[moveFrom(m)];
    const char* toName = squareNames[moveTo(m)];
    buffer[0] = fromName[0];
    buffer[1] = fromName[1];
    buffer[2] = toName[0];
    buffer[3] = toName[1];
    buffer[4] = '\0';
    if (m & MOVE_PROMOTION) {
        buffer[4] = promotionLetters[movePiece(m)][0];
        buffer[5] = '\0';
    }
    return buffer;
}
