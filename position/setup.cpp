#include "position/setup.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "eval/pst.h"
#include "position/move_text.h"
#include "position/piece_placement.h"
#include "position/position.h"
#include "position/sliders.h"
#include "position/tables.h"
#include "search/clock.h"

constexpr int FEN_BUFFER_SIZE = 256;  // the work copy of the text; longer texts are rejected
constexpr int FEN_FIELDS = 4;         // placement, side, castling, en passant; the counters are not read
constexpr int DEFAULT_BUDGET = 750;   // centiseconds per move until "st" or "time" says otherwise
constexpr int DEFAULT_EXTENSION = 2250;
static_assert(FEN_BUFFER_SIZE <= static_cast<int>(sizeof(Position::setupText)),
              "setupText must hold every accepted text");

int32_t chess960Setups = 0;
const char* setupFault = nullptr;

void setChess960Setups(int on) { chess960Setups = on ? 1 : 0; }

// Takes effect at the next set-up: the position on the board keeps the rules it was set up with.
static int applyChess960(int64_t number, const char*, char*, int) {
    setChess960Setups(static_cast<int>(number));
    return 1;
}

const EngineOption positionOptions[POSITION_OPTION_COUNT] = {
    {"UCI_Chess960", OPTION_CHECK, 0, 0, 1, nullptr, nullptr, 1, applyChess960},
};

constexpr int QUEEN_WING = 0;
constexpr int KING_WING = 1;
constexpr int32_t RIGHT_OF_WING[2][2] = {{CASTLE_WQ, CASTLE_WK}, {CASTLE_BQ, CASTLE_BK}};
constexpr int FIRST_ROW_START[2] = {SQ_A1, SQ_A8};

static constexpr uint64_t nextSplitMix(uint64_t& state) {
    uint64_t z = (state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

// The key of a Chess960 right, by colour and the castling rook's file: a fixed sequence of its own, so
// that the engine's random draws and with them every standard key stay as they are.
constexpr auto CASTLING_ROOK_KEYS = [] {
    struct Keys {
        HashKey of[2][8];
    } keys{};
    uint64_t state = 0x74617672696b0960ull;
    for (auto& color : keys.of)
        for (HashKey& key : color) key = nextSplitMix(state);
    return keys;
}();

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
                if ((*c >= 'A' && *c <= 'H') || (*c >= 'a' && *c <= 'h'))
                    setupFault = "castling: file letters are Chess960 castling, which is off";
                return 0;
        }
    }
    return 1;
}

// The outermost rook of color on its first row on the given wing of its king, or -1.
static int outermostRook(int color, int wing) {
    const Position& p = position;
    const int row = FIRST_ROW_START[color];
    const int king = p.kingSquare[color];
    int found = -1;
    for (int sq = wing == KING_WING ? king + 1 : king - 1; sq >= row && sq < row + 8;
         sq += wing == KING_WING ? 1 : -1) {
        if (p.board[sq] == ROOK && p.colorAt[sq] == color) found = sq;
    }
    return found;
}

static int rejectCastling(const char* fault) {
    setupFault = fault;
    return 0;
}

// Chess960 castling letters: KQkq for the outermost rook on a wing (X-FEN), a file letter for the rook on
// that file (Shredder-FEN, also X-FEN's form where the rook is not the outermost one). Each right is
// checked against the board: its king on its first row, its rook there on the named wing, one rook per
// wing, and both kings on one file when both have rights.
static int parseChess960Castling(const char* field) {
    Position& p = position;
    if (strcmp(field, "-") == 0) return 1;
    for (const char* c = field; *c; c++) {
        const int color = (*c >= 'a' && *c <= 'z') ? BLACK : WHITE;
        const char letter = color == BLACK ? static_cast<char>(*c - 'a' + 'A') : *c;
        const int king = p.kingSquare[color];
        if (letter != 'K' && letter != 'Q' && (letter < 'A' || letter > 'H'))
            return rejectCastling("castling: unknown letter in the castling field");
        if (squareRow(king) != squareRow(FIRST_ROW_START[color]))
            return rejectCastling("castling: a right for a king that is not on its first row");
        int rook;
        if (letter == 'K' || letter == 'Q') {
            rook = outermostRook(color, letter == 'K' ? KING_WING : QUEEN_WING);
            if (rook < 0) return rejectCastling("castling: K or Q names no rook on that wing of the king");
        } else {
            rook = FIRST_ROW_START[color] + (letter - 'A');
            if (p.board[rook] != ROOK || p.colorAt[rook] != color)
                return rejectCastling(
                    "castling: a file letter names no rook of that colour on its first row");
        }
        const int wing = squareFile(rook) > squareFile(king) ? KING_WING : QUEEN_WING;
        const int32_t right = RIGHT_OF_WING[color][wing];
        if ((p.castling & right) && p.castlingRookSquare[color][wing] != rook)
            return rejectCastling("castling: two rights on one wing (ambiguous letters)");
        p.castling |= right;
        p.castlingRookSquare[color][wing] = rook;
    }
    const int32_t whiteRights = CASTLE_WQ | CASTLE_WK;
    const int32_t blackRights = CASTLE_BQ | CASTLE_BK;
    if ((p.castling & whiteRights) && (p.castling & blackRights) &&
        squareFile(p.kingSquare[WHITE]) != squareFile(p.kingSquare[BLACK]))
        return rejectCastling("castling: both kings have rights but stand on different files");
    return 1;
}

// The castling tables of the record: the corners in standard chess; in Chess960 the rooks the rights
// name, and keys that tell the rights apart.
static void setCastlingTables() {
    Position& p = position;
    for (int color = WHITE; color <= BLACK; color++) {
        if (!p.chess960) {
            p.castlingRookSquare[color][QUEEN_WING] = FIRST_ROW_START[color];
            p.castlingRookSquare[color][KING_WING] = FIRST_ROW_START[color] + 7;
            p.castlingKingSquare[color] = FIRST_ROW_START[color] + 4;
        } else {
            p.castlingKingSquare[color] = p.kingSquare[color];
        }
        for (int wing = QUEEN_WING; wing <= KING_WING; wing++) {
            const int32_t right = RIGHT_OF_WING[color][wing];
            if (!p.chess960) {
                p.castlingRightOf[p.castlingRookSquare[color][wing]] = right;
                continue;
            }
            if (!(p.castling & right)) continue;
            const int rook = p.castlingRookSquare[color][wing];
            const int king = p.kingSquare[color];
            const int kingTo = FIRST_ROW_START[color] + (wing == KING_WING ? 6 : 2);
            const int rookTo = FIRST_ROW_START[color] + (wing == KING_WING ? 5 : 3);
            const Bitboard kingPath = squaresBetween(king, kingTo) | squareBit(king) | squareBit(kingTo);
            const Bitboard rookPath = squaresBetween(rook, rookTo) | squareBit(rookTo);
            p.castlingPath[color][wing] = kingPath;
            p.castlingEmpty[color][wing] = (kingPath | rookPath) & ~squareBit(king) & ~squareBit(rook);
            p.castlingRightOf[rook] = right;
            const HashKey key = CASTLING_ROOK_KEYS.of[color][squareFile(rook)];
            for (int rights = 0; rights < 16; rights++)
                if (rights & right) p.castlingKey[rights] ^= key;
        }
    }
    p.key ^= p.castlingKey[p.castling];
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
    p.chess960 = chess960Setups;

    if (count < 1 || !parsePlacement(fields[0])) return 0;
    if (count < 2) return 1;
    if (!parseSide(fields[1])) return 0;
    if (count < 3) return 1;
    if (!(p.chess960 ? parseChess960Castling(fields[2]) : parseCastling(fields[2]))) return 0;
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
    setupFault = nullptr;
    if (!parseFen(text)) {
        memcpy(&position, savedBoardPart, BOARD_PART_BYTES);
        return 0;
    }
    setCastlingTables();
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

// Knight placements over the five squares left after the bishops and the queen, by the number's last
// factor (0 to 9).
constexpr int KNIGHT_PLACES[10][2] = {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {1, 2},
                                      {1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}};

// The n-th square of row not yet taken.
static int freeFile(const char* row, int n) {
    for (int file = 0; file < 8; file++)
        if (row[file] == '\0' && n-- == 0) return file;
    return -1;
}

int chess960StartFen(int number, char* buffer, int size) {
    if (number < 0 || number >= CHESS960_STARTS || size < CHESS960_FEN_SIZE) return 0;
    char row[9] = {};
    int n = number;
    row[2 * (n % 4) + 1] = 'B';  // the light-squared bishop, b to h
    n /= 4;
    row[2 * (n % 4)] = 'B';  // the dark-squared bishop, a to g
    n /= 4;
    row[freeFile(row, n % 6)] = 'Q';
    n /= 6;
    const int secondKnight = freeFile(row, KNIGHT_PLACES[n][1]);
    row[freeFile(row, KNIGHT_PLACES[n][0])] = 'N';
    row[secondKnight] = 'N';
    // Rook, king, rook on the three squares left, from the a-file on.
    const char rest[] = "RKR";
    char rights[5] = {};
    for (int i = 0; i < 3; i++) {
        const int file = freeFile(row, 0);
        row[file] = rest[i];
        if (i != 1) rights[i == 0 ? 1 : 0] = static_cast<char>('A' + file);
    }
    rights[2] = static_cast<char>(rights[0] - 'A' + 'a');
    rights[3] = static_cast<char>(rights[1] - 'A' + 'a');
    char lower[9] = {};
    for (int file = 0; file < 8; file++) lower[file] = static_cast<char>(row[file] - 'A' + 'a');
    snprintf(buffer, static_cast<size_t>(size), "%s/pppppppp/8/8/8/8/PPPPPPPP/%s w %s - 0 1", lower, row,
             rights);
    return 1;
}
