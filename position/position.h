#pragma once

// The one board position of the process, in several views at once (square board, piece lists, counters,
// bitboards, hash key) so that every reader finds its answer without a scan. The same record carries the
// game record and the history of the line on the board, so that a set-up can save and restore all of it
// as one value.

#include <cstdint>

#include "position/types.h"

struct StoredPosition;

struct UndoRecord {
    int32_t capturedSquare;
    int32_t capturedPiece;
    int32_t capturedSlot;
    int32_t castlingBefore;
};

struct Position {
    int32_t board[64];
    int32_t colorAt[64];
    int32_t slotAt[64];
    int32_t slotSquare[32];
    int32_t slotFirst[2];
    int32_t slotLast[2];
    int32_t pieceCount[2][8];
    int32_t material[2];
    int32_t pstScore[2];
    int32_t pawnsOnFile[2][8];
    int32_t castling;
    int32_t side;
    int32_t xside;
    int32_t castled[2];
    int32_t kingSquare[2];
    int32_t epSquare;
    HashKey key;
    Bitboard pawns[2];
    Bitboard occupied[2];
    Bitboard pieces[7];
    // Chess960: castling moves are the king taking its own rook, made and generated on their own path.
    int32_t chess960;
    // The castling rook's start square by colour and wing (0 the queen's, 1 the king's), and the king's.
    int32_t castlingRookSquare[2][2];
    int32_t castlingKingSquare[2];
    // Chess960, by colour and wing: the squares that must be empty (king and rook aside) and the squares
    // the king stands on or crosses, its start and destination included, which must not be attacked.
    Bitboard castlingEmpty[2][2];
    Bitboard castlingPath[2][2];
    // The rights a rook leaving or taken on the square clears: the corners in standard chess.
    int32_t castlingRightOf[64];
    // The key of each set of rights, in the position's key: all zero in standard chess, whose keys leave
    // the rights out.
    HashKey castlingKey[16];

    int32_t gamePly;
    int32_t gameLength;
    // The game's own moves, apart from the history entries: every make at ply 0 (a legality test, a book
    // lookup, a search) rewrites historyMove from gamePly on, where the moves "redo" replays would lie.
    Move gameMoves[GAME_PLY_LIMIT];
    Move historyMove[HISTORY_SIZE];
    HashKey historyKey[HISTORY_SIZE];
    UndoRecord historyUndo[HISTORY_SIZE];
    StoredPosition* gameStoreRef[HISTORY_SIZE];
    int32_t learnedThisGame;
    int32_t resignWarnings;
    char setupText[1024];
};

extern Position position;  // written by set-up, make/unmake and the game commands
extern int32_t searchPly;  // moves made by the search on top of the game position

extern int32_t moveStart[PLY_ENTRIES];
extern Move moveList[MOVE_STACK_SIZE];
extern int32_t moveScore[MOVE_STACK_SIZE];

// The history entry that the next makeMove writes.
inline int historyIndex() { return position.gamePly + searchPly; }

// 1 when every view of the position agrees with a recount from the board (debug builds assert it).
int positionIsConsistent();
