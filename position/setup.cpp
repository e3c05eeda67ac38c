#include "position/setup.h"

#include <cstddef>
#include <cstring>

#include "eval/pst.h"
#include "position/move_text.h"
#include "position/piece_placement.h"
#include "position/position.h"
#include "position/tables.h"
#include "search/clock.h"

constexpr int FEN_BUFFER_SIZE = 256;  // the work copy of the text; longer texts are rejected
constexpr int FEN_FIELDS = 4;         // placement, side, castling, en passant; the counters are not read
constexpr int DEFAULT_BUDGET = 750;   // centiseconds per move until "st" or "time" says otherwise
constexpr int DEFAULT_EXTENSION = 2250;
static_assert(FEN_BUFFER_SIZE <= static_cast<int>(sizeof(Position::setupText)),
              "setupText must hold every accepted text");

// Only blanks and newlines separate fields; a tab or carriage return stays inside its field.
static bool isSeparator(char c) { return c == ' ' || c == '\n'; }

// Splits buffer in place into at most FEN_FIELDS fields; returns how many it found.
static int splitFields(char* buffer, char* fields[FEN_FIELDS]) {
    int count = 0;
    char* c = buffer;
    while (count < FEN_FIELDS) {
        while (*c && isSeparator(*c)) c++;
        if (!*c) break;
        fields[count++] = c;
        while (*c && !isSeparator(*c)) c++;
        if (!*c) break;
        *c++ = '\0';
    }
    return count;
}

static int pieceTypeOfLetter(char letter) {
    switch (letter) {
        case 'p':
            return PAWN;
        case 'n':
            return KNIGHT;
        case 'b':
            return BISHOP;
        case 'r':
            return ROOK;
        case 'q':
            return QUEEN;
        case 'k':
            return KING;
        default:
            return EMPTY;
    }
}

// Puts a piece on an empty square of the freshly cleared record, giving it its colour's next slot;
// 0 when the colour already has 16 pieces.
static int placeSetupPiece(int color, int type, int sq) {
    int slot = position.slotLast[color] + 1;
    if (slot == position.slotFirst[color] + 16) return 0;
    position.slotLast[color] = slot;
    placePiece(color, type, slot, sq);
    return 1;
}

// The placement field, walked from a8 on; row lengths are not checked, but the walk must stay on the board.
static int parsePlacement(const char* field) {
    int sq = 0;
    for (const char* c = field; *c; c++) {
        if (*c == '/') continue;
        if (*c >= '0' && *c <= '9') {
            sq += *c - '0';
            if (sq > 64) return 0;
            continue;
        }
        bool white = *c >= 'A' && *c <= 'Z';
        int type = pieceTypeOfLetter(white ? static_cast<char>(*c - 'A' + 'a') : *c);
        if (type == EMPTY || sq > 63) return 0;
        // A pawn on its promotion row would push off the board, and one on its own first row has no
        // square behind it for the key text's pawn-move field; no game reaches either.
        if (type == PAWN && (squareRow(sq) == 0 || squareRow(sq) == 7)) return 0;
        if (!placeSetupPiece(white ? WHITE : BLACK, type, sq)) return 0;
        sq++;
    }
    return position.pieceCount[WHITE][KING] == 1 && position.pieceCount[BLACK][KING] == 1;
}

static int parseSide(const char* field) {
    if (field[0] == '\0' || field[1] != '\0') return 0;
    if (field[0] == 'b') {
        position.side = BLACK;
        position.xside = WHITE;
        return 1;
    }
    return field[0] == 'w' || field[0] == '-';
}

static int parseCastling(const char* field) {
    if (strcmp(field, "-") == 0) return 1;
    for (const char* c = field; *c; c++) {
        switch (*c) {
            case 'Q':
                position.castling |= CASTLE_WQ;
                break;
            case 'K':
                position.castling |= CASTLE_WK;
                break;
            case 'q':
                position.castling |= CASTLE_BQ;
                break;
            case 'k':
                position.castling |= CASTLE_BK;
                break;
            default:
                return 0;
        }
    }
    return 1;
}

// The target must lie behind a pawn of the side not to move that has just stepped twice.
static int parseEnPassant(const char* field) {
    if (strcmp(field, "-") == 0) return 1;
    int sq = squareFromName(field);
    if (sq < 0) return 0;
    const Position& p = position;
    int behind = p.side == WHITE ? 8 : -8;  // towards the pawn that stepped
    int firstSquare = p.side == WHITE ? 16 : 40;
    if (sq < firstSquare || sq > firstSquare + 7) return 0;
    int pawnSquare = sq + behind;
    if (p.board[pawnSquare] != PAWN || p.colorAt[pawnSquare] != p.xside) return 0;
    if (p.board[sq] != EMPTY || p.board[sq - behind] != EMPTY) return 0;
    position.epSquare = sq;
    return 1;
}

// Fills the cleared record from the text; 0 at the first field that does not hold.
static int parseFen(const char* text) {
    char buffer[FEN_BUFFER_SIZE];
    if (strlen(text) >= sizeof buffer) return 0;
    strcpy(buffer, text);
    char* fields[FEN_FIELDS] = {};
    int count = splitFields(buffer, fields);

    Position& p = position;
    for (int i = 0; i < 64; i++) {
        p.slotAt[i] = -1;
        p.colorAt[i] = NO_COLOR;
    }
    for (int i = 0; i < 32; i++) p.slotSquare[i] = -1;
    p.side = WHITE;
    p.xside = BLACK;
    p.slotFirst[WHITE] = 0;
    p.slotFirst[BLACK] = 16;
    p.slotLast[WHITE] = -1;
    p.slotLast[BLACK] = 15;

    if (count < 1 || !parsePlacement(fields[0])) return 0;
    if (count < 2) return 1;
    if (!parseSide(fields[1])) return 0;
    if (count < 3) return 1;
    if (!parseCastling(fields[2])) return 0;
    if (count < 4) return 1;
    return parseEnPassant(fields[3]);
}

// The parser writes only the board part of the record, the fields before the game record; the game record
// and the history (half a megabyte) are left alone until the text has been accepted.
constexpr size_t BOARD_PART_BYTES = offsetof(Position, gamePly);

// The board part before a set-up.
static unsigned char savedBoardPart[BOARD_PART_BYTES];

int setupFromFen(const char* text) {
    if (text == nullptr) return 0;
    // Set-up is all or nothing: the whole record, game and history included, stays as it was on a
    // rejection; on success every field not set from the text is zero.
    memcpy(savedBoardPart, &position, BOARD_PART_BYTES);
    memset(&position, 0, BOARD_PART_BYTES);
    if (!parseFen(text)) {
        memcpy(&position, savedBoardPart, BOARD_PART_BYTES);
        return 0;
    }
    memset(reinterpret_cast<unsigned char*>(&position) + BOARD_PART_BYTES, 0,
           sizeof position - BOARD_PART_BYTES);
    timeBudget = DEFAULT_BUDGET;
    budgetExtension = DEFAULT_EXTENSION;
    clockLimit = NO_CLOCK_LIMIT;  // the clock of "time" belonged to the game before
    fineClock = 0;
    strcpy(position.setupText, text);
    return 1;
}

void setupStartPosition() { setupFromFen(START_FEN); }
