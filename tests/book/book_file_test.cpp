/*
 * Feeds small book files to the loader and compares both the text it prints and the positions it
 * leaves in the store. The expected positions come from replaying the same lines as game moves,
 * which overwrites the global position, so a test sets up its position anew before the next load.
 * Further tests cover what may stand in place of the file, a termination request, and the promise
 * that the global position comes back byte for byte. The last ones call the line reader and the
 * lexeme reader directly, the two steps that turn a file into move words.
 */
#include "book/book_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "book/store.h"
#include "position/position.h"
#include "position/setup.h"
#include "search/clock.h"
#include "tests/book/book_support.h"

namespace {

class BookFile : public BookTest {};

// An ASSERT that fails here leaves only this helper: the test is marked as failed, but its caller
// goes on. The result of fclose is checked because buffered bytes may be written only then.
void writeText(const std::string& path, const std::string& text) {
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), file), text.size());
    ASSERT_EQ(std::fclose(file), 0);
}

// Loads the book at path and returns what it printed.
std::string loadBookOutput(const std::string& path) {
    // loadBook reports to standard output, so the capture has to begin before the call and end
    // right after it.
    testing::internal::CaptureStdout();
    loadBook(path.c_str());
    return testing::internal::GetCapturedStdout();
}

std::string loadLine(const std::string& path) { return "# load open book file--->  " + path + " ... \n"; }

constexpr const char DONE_LINE[] = "# .... done \n";

// A line in stored stands for the positions after each of its moves, so "e2e4 c7c5" also covers
// the position after e2e4 alone. errors is empty for a file that loads without complaint.
struct BookCase {
    const char* name;
    const char* text;
    const char* errors;               // the error lines printed between the load and done lines
    std::vector<std::string> stored;  // the lines whose positions end up in the store
};

const BookCase BOOK_CASES[] = {
    {"comment and empty lines are not book lines",
     "# a comment\n\n   \ne2e4 e7e5 g1f3\n",
     "",
     {"e2e4 e7e5 g1f3"}},
    {"annotation marks and lists", "e2e4! e7e5?, g1f3; b8c6\n", "", {"e2e4 e7e5 g1f3 b8c6"}},
    {"separator runs and a number sign inside a line",
     "  e2e4 !?!? e7e5#g1f3,,;;b8c6\n",
     "",
     {"e2e4 e7e5 g1f3 b8c6"}},
    {"the error names the book line and the lexeme",
     "e2e4 e7e5\n# between\nd2d4 d7d5 xx e2e4\n",
     "# error: line 2, lexem xx\n",
     {"e2e4 e7e5", "d2d4 d7d5"}},
    {"a comment word after a legal blunder",
     "e2e4 e7e5 e1e2 # blunder\n",
     "# error: line 1, lexem blunder\n",
     {"e2e4 e7e5 e1e2"}},
    {"an illegal move ends its line only",
     "e2e4 e7e4 d2d4\nc2c4\n",
     "# error: line 1, lexem e7e4\n",
     {"e2e4", "c2c4"}},
    {"a last line without a newline", "d2d4\ne2e4 e7e5", "", {"d2d4", "e2e4 e7e5"}},
    {"each line starts from the initial position", "e2e4\ne2e4 c7c5\n", "", {"e2e4 c7c5"}},
    {"castling words and a promotion letter",
     "e2e4 e7e5 g1f3 b8c6 f1c4 f8c5 o-o g8f6\n",
     "",
     {"e2e4 e7e5 g1f3 b8c6 f1c4 f8c5 e1g1 g8f6"}},
    {"a carriage return stays inside the lexeme",
     "e2e4 e7e5\r\n\r\n",
     "# error: line 2, lexem \r\n",
     {"e2e4 e7e5"}},
};

TEST_F(BookFile, LoadsLinesAndReportsErrors) {
    ScratchDir dir;
    for (const BookCase& c : BOOK_CASES) {
        SCOPED_TRACE(c.name);
        // The path and the store are shared by all cases: the file is overwritten, the store has
        // to be emptied here.
        storeClear();
        std::string path = dir.file("case.boo");
        writeText(path, c.text);
        ASSERT_EQ(setupFromFen(START_FEN), 1);
        std::string output = loadBookOutput(path);
        EXPECT_EQ(output, loadLine(path) + c.errors + DONE_LINE);
        std::vector<std::string> stored = storedKeyTexts();
        EXPECT_EQ(stored, keyTextsAlong(c.stored));
    }
}

TEST_F(BookFile, BookPositionsAreFreshBookRecords) {
    ScratchDir dir;
    std::string path = dir.file("book.boo");
    writeText(path, "e2e4 c7c5\n");
    ASSERT_EQ(setupFromFen(START_FEN), 1);
    loadBookOutput(path);
    // storeLookup searches for the current position, so the game has to be moved to the one
    // wanted.
    ASSERT_TRUE(playGameMoves("e2e4"));
    StoredPosition* r = storeLookup();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->fromBook, 1);
    EXPECT_EQ(r->sideToMove, BLACK);
    EXPECT_EQ(r->depth, 0);
    EXPECT_EQ(r->score, 0);
    // A fresh record starts at 0, low enough for a lone book move to be played.
    EXPECT_EQ(r->learned, 0);
}

TEST_F(BookFile, LineLongerThanTheGameRecordStopsAtTheLimit) {
    ScratchDir dir;
    std::string line;
    // The rounds of four moves always exceed the limit by one to four: a limit of 400 would give
    // 101 rounds, 404 moves. The expected lexeme g1f3, the first of a round, requires
    // GAME_PLY_LIMIT to be a multiple of 4.
    for (int i = 0; i < GAME_PLY_LIMIT / 4 + 1; ++i) line += "g1f3 g8f6 f3g1 f6g8 ";
    std::string path = dir.file("long.boo");
    writeText(path, line + "\ne2e4\n");
    ASSERT_EQ(setupFromFen(START_FEN), 1);
    EXPECT_EQ(loadBookOutput(path), loadLine(path) + "# error: line 1, lexem g1f3\n" + DONE_LINE);
    // The round leads back to the initial position, so however often it is played it yields four
    // different positions, each stored once; the fifth is from the line after the error.
    EXPECT_EQ(storedKeyTexts(), keyTextsAlong({"g1f3 g8f6 f3g1 f6g8", "e2e4"}));
}

TEST_F(BookFile, MissingFileIsReported) {
    ScratchDir dir;
    std::string path = dir.file("missing.boo");
    ASSERT_EQ(setupFromFen(START_FEN), 1);
    EXPECT_EQ(loadBookOutput(path), loadLine(path) + "# ... not found  \n");
    EXPECT_TRUE(storedKeyTexts().empty());
}

// A FIFO would block the open and a device would never end: only a regular file, or a link to one, is read.
TEST_F(BookFile, WhatIsNoRegularFileIsNotFound) {
    for (const NonRegularFileKind& k : NON_REGULAR_FILE_KINDS) {
        SCOPED_TRACE(k.name);
        // A new directory for each kind, because mkdir, symlink and mkfifo all fail when the name
        // is already taken.
        ScratchDir dir;
        std::string path = dir.file("tavrik.boo");
        ASSERT_EQ(k.make(path.c_str()), 0);
        ASSERT_EQ(setupFromFen(START_FEN), 1);
        EXPECT_EQ(loadBookOutput(path), loadLine(path) + "# ... not found  \n");
        EXPECT_TRUE(storedKeyTexts().empty());
    }
    ScratchDir dir;
    writeText(dir.file("elsewhere.boo"), "e2e4\n");
    std::string path = dir.file("tavrik.boo");
    ASSERT_EQ(symlink(dir.file("elsewhere.boo").c_str(), path.c_str()), 0);
    EXPECT_EQ(loadBookOutput(path), loadLine(path) + DONE_LINE);
    EXPECT_EQ(storedKeyTexts(), keyTextsAlong({"e2e4"}));
}

// Once termination is requested no further line is read; the position comes back all the same.
TEST_F(BookFile, TerminationRequestStopsTheReading) {
    ScratchDir dir;
    std::string path = dir.file("book.boo");
    writeText(path, "e2e4 e7e5\nd2d4\n");
    ASSERT_EQ(setupFromFen(START_FEN), 1);
    // The copy is compared as raw bytes, so every field counts, including history entries beyond
    // the current ply.
    static Position before;
    std::memcpy(&before, &position, sizeof position);
    terminationRequested = 1;
    std::string output = loadBookOutput(path);
    // The flag is global; left set, it would stop the loads of later tests as well. No ASSERT
    // stands between setting and clearing it, so it cannot be skipped.
    terminationRequested = 0;
    EXPECT_EQ(output, loadLine(path) + DONE_LINE);
    EXPECT_TRUE(storedKeyTexts().empty());
    EXPECT_EQ(std::memcmp(&before, &position, sizeof position), 0);
}

TEST_F(BookFile, PositionIsRestoredExactly) {
    ScratchDir dir;
    std::string path = dir.file("book.boo");
    writeText(path, "e2e4 e7e5 g1f3\nd2d4 xx\n");
    // Both sides castle, so the saved state differs from a fresh setup in castling rights and
    // history. The file below has a good line and a bad one, so both ways of ending a line are
    // taken.
    ASSERT_EQ(setupFromFen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq -"), 1);
    ASSERT_TRUE(playGameMoves("e1g1 e8c8 f1f7"));
    ASSERT_TRUE(playGameMoves("d8d1"));
    // Leaves three moves played and a fourth that can be redone. The loader plays game moves of
    // its own, which would discard that fourth move if it were not restored.
    undoGameMove();
    static Position before;
    std::memcpy(&before, &position, sizeof position);
    loadBookOutput(path);
    EXPECT_EQ(std::memcmp(&before, &position, sizeof position), 0);
    EXPECT_EQ(searchPly, 0);
}

TEST_F(BookFile, ShippedBookLoadsWithoutErrors) {
    std::string path = std::string(TAVRIK_SOURCE_DIR) + "/data/tavrik.boo";
    ASSERT_EQ(setupFromFen(START_FEN), 1);
    // An exact match of the load and done lines means that no line of the book caused an error.
    EXPECT_EQ(loadBookOutput(path), loadLine(path) + DONE_LINE);
    // Every first move of the book is stored.
    for (const char* first : {"e2e4", "d2d4", "c2c4", "g1f3"}) {
        SCOPED_TRACE(first);
        ASSERT_EQ(setupFromFen(START_FEN), 1);
        ASSERT_TRUE(playGameMoves(first));
        ASSERT_NE(storeLookup(), nullptr);
        EXPECT_EQ(storeLookup()->fromBook, 1);
    }
}

struct LineKindCase {
    const char* text;
    // 1 is a line with moves, -1 a comment or blank line; 0, not listed here, is the end of the
    // file.
    int kind;
};

constexpr LineKindCase LINE_KIND_CASES[] = {
    {"e2e4 e7e5\n", 1}, {"# comment\n", -1}, {"    # indented comment\n", -1},
    {"\n", -1},         {"     \n", -1},     {"   ", -1},
    {"\te2e4\n", 1},    {"e2e4", 1},
};

TEST_F(BookFile, ReadBookLineKinds) {
    ScratchDir dir;
    for (const LineKindCase& c : LINE_KIND_CASES) {
        SCOPED_TRACE(c.text);
        std::string path = dir.file("kinds.boo");
        writeText(path, c.text);
        FILE* file = std::fopen(path.c_str(), "r");
        ASSERT_NE(file, nullptr);
        static char buffer[BOOK_LINE_SIZE];
        EXPECT_EQ(readBookLine(buffer, file), c.kind);
        // One call must use up the whole text, with or without a final newline, so the second
        // finds the end of the file.
        EXPECT_EQ(readBookLine(buffer, file), 0);
        std::fclose(file);
    }
}

TEST_F(BookFile, LexemeReaderSplitsInPlace) {
    char line[] = " e2e4!, e7e5\tx?? o-o\n";
    LexemeReader reader;
    initLexemeReader(&reader, line, BOOK_SEPARATORS);
    // The table is indexed by unsigned char, as a plain char may be negative. NUL is not a
    // separator, so skipping a run of separators cannot run past the end of the text.
    EXPECT_EQ(reader.isSeparator[static_cast<unsigned char>('#')], 1);
    EXPECT_EQ(reader.isSeparator[static_cast<unsigned char>('\t')], 0);
    EXPECT_EQ(reader.isSeparator[0], 0);
    char* lexeme = nextLexeme(&reader);
    ASSERT_NE(lexeme, nullptr);
    // Lexemes point into the caller's buffer, which must be writable and outlive them. Here the
    // blank at index 0 is skipped, the lexeme starts at 1, and the exclamation mark at index 5 is
    // replaced by NUL.
    EXPECT_EQ(lexeme, line + 1);
    EXPECT_STREQ(lexeme, "e2e4");
    EXPECT_EQ(line[5], '\0');
    // The tab does not split and stays in the lexeme; the first question mark ends it.
    EXPECT_STREQ(nextLexeme(&reader), "e7e5\tx");
    EXPECT_STREQ(nextLexeme(&reader), "o-o");
    EXPECT_EQ(nextLexeme(&reader), nullptr);
    EXPECT_EQ(nextLexeme(&reader), nullptr);
}

TEST_F(BookFile, LexemeReaderStopsAtTheEndOfTheText) {
    // The last line of a file without a newline: nothing beyond its NUL is ever looked at.
    char line[] = "e2e4 e7e5\0g1f3";
    LexemeReader reader;
    initLexemeReader(&reader, line, BOOK_SEPARATORS);
    EXPECT_STREQ(nextLexeme(&reader), "e2e4");
    EXPECT_STREQ(nextLexeme(&reader), "e7e5");
    // e7e5 ends at the NUL and not at a separator; a reader that stepped over that byte would
    // return g1f3 here.
    EXPECT_EQ(nextLexeme(&reader), nullptr);
    EXPECT_EQ(nextLexeme(&reader), nullptr);
}

}  // namespace
