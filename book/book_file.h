#pragma once

// The opening book is a text file of lines of coordinate moves from the initial position. The engine
// keeps no lines and no moves: it replays each line and records every position reached, so that the book
// choice finds book moves by the positions they lead to.

#include <cstdint>
#include <cstdio>

constexpr int BOOK_LINE_SIZE = 65534;  // one line read: 65533 characters, the newline included
inline constexpr const char BOOK_SEPARATORS[] = " !?#,;\n";

// Splits one line in place: each separator that ends a lexeme becomes a NUL.
struct LexemeReader {
    int8_t isSeparator[256];  // 1 for each separator character
    char* lexeme;             // start of the lexeme last returned
    char* next;               // where the scan for the next lexeme begins
    int32_t atEnd;            // 1 once the end of the line's text was reached
};

// Reads the next line into buffer (BOOK_LINE_SIZE bytes): 0 at end of file or on a read error, -1 for a
// comment or empty line, 1 for a book line.
int readBookLine(char* buffer, FILE* file);
// Prepares reader to split the text in buffer at the characters of separators.
void initLexemeReader(LexemeReader* reader, char* buffer, const char* separators);
// The next lexeme of the line, or null at its end.
char* nextLexeme(LexemeReader* reader);
// Replays every line of the book text file and records each position reached as a book position.
// Prints its progress and errors; the Position is the same afterwards.
void loadBook(const char* path);
