#pragma once

// A polyglot opening book named by the front end ("BookFile"), beside the engine's own book. The file is
// a sequence of 16-byte entries (key, move, weight, learn; big-endian) sorted by key. It is checked once
// when it is named and then kept open, so every probe reads the file that passed the checks, by a binary
// search with positioned reads: a book of any size costs a few reads per move and no memory. The file is
// only ever read; the engine's learn file and position store never see its moves.

#include <cstdint>

#include "position/types.h"

constexpr int POLYGLOT_ENTRY_SIZE = 16;
constexpr int POLYGLOT_NAME_SIZE = 1024;
// Entries of one position that are looked at; real books hold a few dozen at most.
constexpr int POLYGLOT_POSITION_ENTRIES = 256;

struct PolyglotEntry {
    uint64_t key;
    int32_t move;    // to file, to row, from file, from row (3 bits each, rows from the 1st rank), promotion
    int32_t weight;  // 0: never played
};

// Prints a note of the book for the front end (a comment line, or an "info string" under UCI).
using BookNotePrinter = void (*)(const char* text);
extern BookNotePrinter bookNotePrinter;  // the protocol readers set it; printBookNoteAsComment by default
extern char polyglotBookName[POLYGLOT_NAME_SIZE];  // the open book's path, empty when there is none

constexpr int POLYGLOT_OPTION_COUNT = 1;
extern const EngineOption polyglotOptions[POLYGLOT_OPTION_COUNT];  // "BookFile"

// Checks the file at path and makes it the polyglot book: 1 with a note of its size in message; 0 with
// the reason in message, the book in use (polyglot or the engine's own) staying as it was.
int openPolyglotBook(const char* path, char* message, int messageSize);
// Drops the polyglot book, so that only the engine's own book is asked.
void closePolyglotBook();
// Prints text as a comment line, "# text".
void printBookNoteAsComment(const char* text);
// The number of entries of the open book, 0 when there is none.
int64_t polyglotBookEntries();
// Reads the entries filed under key, in file order, into entries (room for limit); their number, or -1
// when the book can no longer be read (it is then closed).
int readPolyglotEntries(uint64_t key, PolyglotEntry* entries, int limit);
// The legal move of moveList[first..last] that the book move stands for (castling written as the king
// taking its own rook, promotions by the format's codes), or 0 when there is none.
Move polyglotMoveInList(int32_t bookMove, int first, int last);
// Index of the entry that draw picks when each is drawn with a chance proportional to its weight
// (draw is taken modulo the sum); -1 when every weight is 0.
int pickWeighted(const int32_t* weights, int count, int32_t draw);
// A move of the polyglot book for the current position among moveList[first..last], drawn by weight
// with the standard pseudo-random generator (the root seeds it); 0 when no book is open or it has no
// playable move here. Book moves that are not legal here are left out with a note.
Move choosePolyglotMove(int first, int last);
