/*
 * Translates between squares or moves and coordinate text through squareNames, with one global
 * switch that changes only how Chess960 castlings are written.
 */
#include "position/move_text.h"

#include "position/position.h"

// Indexed by the piece field of a promotion; only knight to queen occur.
static constexpr const char* promotionLetters[8] = {"", "p", "n", "b", "r", "q", "k", ""};

// An empty text matches no first letter, so its second character is never read.
int squareFromName(const char* text) {
    for (int sq = 0; sq < 64; sq++) {
        if (squareNames[sq][0] == text[0] && squareNames[sq][1] == text[1]) return sq;
    }
    return -1;
}

int32_t castlingAsWords = 0;

void setCastlingAsWords(int words) { castlingAsWords = words ? 1 : 0; }

char* moveToText(Move m, char* buffer) {
    if ((m & MOVE_CASTLING) && castlingAsWords && position.chess960) {
        const char* word = (m & MOVE_OO) ? "O-O" : "O-O-O";
        // The condition itself does the copying, terminating NUL included.
        for (int i = 0; (buffer[i] = word[i]) != '\0'; i++) {
        }
        return buffer;
    }
    const char* fromName = squareNames[moveFrom(m)];
    const char* toName = squareNames[moveTo(m)];
    buffer[0] = fromName[0];
    buffer[1] = fromName[1];
    buffer[2] = toName[0];
    buffer[3] = toName[1];
    buffer[4] = '\0';
    if (m & MOVE_PROMOTION) {
        // The letter replaces the NUL just written, so a queen promotion from a7 to a8 gives
        // a7a8q.
        buffer[4] = promotionLetters[movePiece(m)][0];
        buffer[5] = '\0';
    }
    return buffer;
}
