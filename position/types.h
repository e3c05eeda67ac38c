#pragma once

// The shared vocabulary of the engine: squares, pieces, colours, the move word and the fixed limits.
// Squares run from a8 (0) to h1 (63), row by row from the 8th rank; the file of s is s & 7, its row s >> 3.

#include <bit>
#include <cstdint>

using Bitboard = uint64_t;
using HashKey = uint64_t;
using Move = uint32_t;

constexpr int EMPTY = 0;
constexpr int PAWN = 1;
constexpr int KNIGHT = 2;
constexpr int BISHOP = 3;
constexpr int ROOK = 4;
constexpr int QUEEN = 5;
constexpr int KING = 6;

constexpr int WHITE = 0;
constexpr int BLACK = 1;
constexpr int NO_COLOR = 2;

constexpr int CASTLE_WQ = 1;
constexpr int CASTLE_WK = 2;
constexpr int CASTLE_BQ = 4;
constexpr int CASTLE_BK = 8;

constexpr Move MOVE_OO = 0x08000000u;
constexpr Move MOVE_OOO = 0x10000000u;
constexpr Move MOVE_EP = 0x20000000u;
constexpr Move MOVE_CAPTURE = 0x40000000u;
constexpr Move MOVE_PROMOTION = 0x80000000u;
constexpr Move MOVE_CASTLING = MOVE_OO | MOVE_OOO;
// Promotion, capture or castling; a pawn move and the null move are irreversible too.
constexpr Move MOVE_IRREVERSIBLE = 0xd8000000u;

constexpr int SQ_A8 = 0;
constexpr int SQ_H8 = 7;
constexpr int SQ_E8 = 4;
constexpr int SQ_A1 = 56;
constexpr int SQ_E1 = 60;
constexpr int SQ_H1 = 63;

inline constexpr int pieceValue[8] = {0, 100, 350, 360, 540, 1110, 1000000, 0};

// Moves (plies) in one game record: the fifty-move rule ends every game within 5,949 moves.
constexpr int GAME_PLY_LIMIT = 12000;
constexpr int HISTORY_SIZE = GAME_PLY_LIMIT + 100;  // game moves plus the deepest search line
constexpr int PLY_ENTRIES = 104;                    // moveStart, killers and lines are indexed by ply
constexpr int SEARCH_PLY_LIMIT = 96;                // beyond this ply a node returns its static value
constexpr int MAX_ITERATION_DEPTH = 90;
constexpr int LINE_SIZE = 100;  // a node's principal-variation buffer
// No position has more than 16 pieces each with at most 27 targets (a queen), plus two castlings and two
// en-passant captures; 448 per ply over every ply entry bounds any line the search can take.
constexpr int MOVES_PER_PLY_BOUND = 448;
constexpr int MOVE_STACK_SIZE = PLY_ENTRIES * MOVES_PER_PLY_BOUND;

inline int moveTo(Move m) { return static_cast<int>(m & 0x3f); }
inline int moveFrom(Move m) { return static_cast<int>((m >> 6) & 0x3f); }
inline int movePiece(Move m) { return static_cast<int>((m >> 12) & 7); }
inline Move encodeMove(int from, int to, int piece, Move flags) {
    return static_cast<Move>(to) | (static_cast<Move>(from) << 6) | (static_cast<Move>(piece) << 12) | flags;
}
// Irreversible: the null move, any pawn move (not a promotion), a capture, castling or a promotion.
inline bool moveIsIrreversible(Move m) { return m == 0 || (m & MOVE_IRREVERSIBLE) || movePiece(m) == PAWN; }

inline int squareFile(int sq) { return sq & 7; }
inline int squareRow(int sq) { return sq >> 3; }
// The bit of each square. On 32-bit targets a 64-bit shift by a variable count is a sequence of shifts and
// a test of the count, while the table's entry is two loads.
inline constexpr struct SquareBits {
    Bitboard of[64];
} SQUARE_BITS = [] {
    SquareBits bits{};
    for (int sq = 0; sq < 64; sq++) bits.of[sq] = Bitboard{1} << sq;
    return bits;
}();
inline Bitboard squareBit(int sq) {
    if constexpr (sizeof(void*) >= 8) {
        return Bitboard{1} << sq;
    } else {
        return SQUARE_BITS.of[sq];
    }
}
// Square sq of b as 1 or 0. A 32-bit target shifts only the half that holds sq, for the same reason.
inline int32_t bitAt(Bitboard b, int sq) {
    if constexpr (sizeof(void*) >= 8) {
        return static_cast<int32_t>((b >> sq) & 1);
    } else {
        const uint32_t half = (sq & 32) ? static_cast<uint32_t>(b >> 32) : static_cast<uint32_t>(b);
        return static_cast<int32_t>((half >> (sq & 31)) & 1);
    }
}
// The a-file and the h-file.
constexpr Bitboard FILE_A = 0x0101010101010101ull;
constexpr Bitboard FILE_H = FILE_A << 7;
inline int to0x88(int sq) { return (sq >> 3) * 16 + (sq & 7); }
inline int from0x88(int x) { return (x >> 4) * 8 + (x & 7); }
inline bool isOnBoard0x88(int x) { return (x & 0x88) == 0; }

// Lowest set square of a non-empty set; the hardware scan gives the same answer as the byte table. On
// 32-bit targets a scan of a 64-bit value is a library call, while two 32-bit scans are the instruction.
inline int lowestSquare(Bitboard b) {
    if constexpr (sizeof(void*) >= 8) {
        return std::countr_zero(b);
    } else {
        const uint32_t low = static_cast<uint32_t>(b);
        return low ? std::countr_zero(low) : 32 + std::countr_zero(static_cast<uint32_t>(b >> 32));
    }
}
inline int popLowestSquare(Bitboard& b) {
    int sq = lowestSquare(b);
    b &= b - 1;
    return sq;
}
// Calls visit(sq) for each square of b, in increasing order. A 32-bit target walks the two halves apart:
// a step over the whole set there clears the lowest bit in 64 bits and tests which half holds it.
template <typename Visit>
inline void forEachSquare(Bitboard b, Visit visit) {
    if constexpr (sizeof(void*) >= 8) {
        while (b) visit(popLowestSquare(b));
    } else {
        for (uint32_t low = static_cast<uint32_t>(b); low; low &= low - 1) visit(std::countr_zero(low));
        for (uint32_t high = static_cast<uint32_t>(b >> 32); high; high &= high - 1)
            visit(32 + std::countr_zero(high));
    }
}
// Without a population-count instruction the compiler calls a library routine for std::popcount; the
// parallel bit sum below stays inline (on 32-bit targets in two halves: no 64-bit multiply needed).
inline int countSquares(Bitboard b) {
#if defined(__POPCNT__)
    return std::popcount(b);
#else
    if constexpr (sizeof(void*) >= 8) {
        b -= (b >> 1) & 0x5555555555555555ull;
        b = (b & 0x3333333333333333ull) + ((b >> 2) & 0x3333333333333333ull);
        b = (b + (b >> 4)) & 0x0f0f0f0f0f0f0f0full;
        return static_cast<int>((b * 0x0101010101010101ull) >> 56);
    } else {
        uint32_t low = static_cast<uint32_t>(b);
        uint32_t high = static_cast<uint32_t>(b >> 32);
        low -= (low >> 1) & 0x55555555u;
        high -= (high >> 1) & 0x55555555u;
        low = (low & 0x33333333u) + ((low >> 2) & 0x33333333u);
        high = (high & 0x33333333u) + ((high >> 2) & 0x33333333u);
        const uint32_t sum = ((low + (low >> 4)) & 0x0f0f0f0fu) + ((high + (high >> 4)) & 0x0f0f0f0fu);
        return static_cast<int>((sum * 0x01010101u) >> 24);
    }
#endif
}

// A setting a front end may change. Each owner keeps a table of its own; the protocol readers print and
// set them in their own protocol's words, so no rule of an option is written once per protocol.
constexpr int32_t OPTION_CHECK = 0;   // true or false
constexpr int32_t OPTION_SPIN = 1;    // a whole number from minValue to maxValue
constexpr int32_t OPTION_STRING = 2;  // any text, the empty one too
constexpr int32_t OPTION_BUTTON = 3;  // no value
// A file name: a string to UCI, a file to xboard, whose settings dialog then offers to browse for it.
constexpr int32_t OPTION_FILE = 4;
struct EngineOption {
    const char* name;  // as UCI and xboard show it
    int32_t kind;
    int32_t defaultValue;  // check: 0 or 1; spin: the number
    int32_t minValue;
    int32_t maxValue;
    const char* defaultText;  // string: the default text; nullptr for the other kinds
    const char* unit;         // spin: the unit the range message names, or nullptr
    int32_t uciOnly;          // 1: not announced under xboard, which has a command of its own for it
    // Applies a value the registry has checked: check 0 or 1 and spin in range in number, string in text.
    // 1 when taken; 0 with the reason, in plain words without a protocol's prefix, in message.
    int (*apply)(int64_t number, const char* text, char* message, int messageSize);
};
