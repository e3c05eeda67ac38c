/*
 * Turns lines of moves into store records by playing them on the global position. loadBook reads
 * each line into one local buffer, nextLexeme cuts it into words in place, and each word that
 * parses is played before storeAddBookPosition records whatever position is then current. The
 * caller's position is overwritten meanwhile and put back at the end.
 */
#include "book/book_file.h"

#include <cstring>

#include "book/data_file.h"
#include "book/game_record.h"
#include "book/store.h"
#include "movegen/legal.h"
#include "position/position.h"
#include "position/setup.h"
#include "search/clock.h"

int readBookLine(char* buffer, FILE* file) {
    if (std::fgets(buffer, BOOK_LINE_SIZE, file) == nullptr) return 0;
    const char* p = buffer;
    while (*p == ' ') ++p;
    if (*p == '\0' || *p == '\n' || *p == '#') return -1;
    return 1;
}

void initLexemeReader(LexemeReader* reader, char* buffer, const char* separators) {
    std::memset(reader->isSeparator, 0, sizeof(reader->isSeparator));
    // The cast keeps bytes above 127 from becoming negative indexes where char is signed.
    for (const char* s = separators; *s != '\0'; ++s) reader->isSeparator[static_cast<unsigned char>(*s)] = 1;
    reader->lexeme = buffer;
    reader->next = buffer;
    reader->atEnd = 0;
}

char* nextLexeme(LexemeReader* reader) {
    if (reader->atEnd) return nullptr;
    char* p = reader->next;
    while (*p != '\0' && reader->isSeparator[static_cast<unsigned char>(*p)]) ++p;
    if (*p == '\0') {
        reader->atEnd = 1;
        return nullptr;
    }
    reader->lexeme = p;
    while (*p != '\0' && !reader->isSeparator[static_cast<unsigned char>(*p)]) ++p;
    if (*p == '\0') {
        // The last line of a file may end without a newline: nothing after the text is ever read.
        reader->atEnd = 1;
    } else {
        *p = '\0';
        // For "e2e4 e7e5\n" the NULs land at 4 and 9, next becomes 5, then 10, and the third call
        // returns null.
        reader->next = p + 1;
    }
    return reader->lexeme;
}

void loadBook(const char* path) {
    std::printf("# load open book file--->  %s ... \n", path);
    FILE* file = openDataFileToRead(path);
    if (file == nullptr) {
        std::printf("# ... not found  \n");
        return;
    }
    Position saved = position;
    char line[BOOK_LINE_SIZE];
    LexemeReader prepared;
    initLexemeReader(&prepared, line, BOOK_SEPARATORS);
    setupStartPosition();
    Position start = position;
    int lineNumber = 0;
    // A termination request ends the reading at the next line: a book may be too large to wait for.
    for (int kind; !terminationRequested && (kind = readBookLine(line, file)) != 0;) {
        if (kind < 0) continue;
        // Comment and empty lines are not counted, so error messages number book lines only.
        ++lineNumber;
        // The copy rewinds to the line's start without rebuilding the table; its pointers stay
        // valid because every line uses the same buffer.
        LexemeReader reader = prepared;
        position = start;
        for (char* lexeme; (lexeme = nextLexeme(&reader)) != nullptr;) {
            Move m;
            if (parseMove(lexeme, &m) && pushGameMove(m)) {
                storeAddBookPosition();
                continue;
            }
            std::printf("# error: line %d, lexem %s\n", lineNumber, lexeme);
            // Later moves depend on the failed one, so the rest is dropped; positions already
            // recorded stay.
            break;
        }
    }
    std::fclose(file);
    position = saved;
    std::printf("# .... done \n");
}
