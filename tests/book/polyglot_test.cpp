#include "book/polyglot.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "book/polyglot_key.h"
#include "movegen/legal.h"
#include "position/move_text.h"
#include "position/position.h"
#include "position/setup.h"
#include "tests/book/book_support.h"
#include "tests/book/polyglot_support.h"

namespace {

void writeBytes(const std::string& path, size_t count) {
    std::ofstream out(path, std::ios::binary);
    out << std::string(count, '\x01');
}

std::vector<std::string> notes;
void collectNote(const char* text) { notes.push_back(text); }

class Polyglot : public BookTest {
protected:
    void SetUp() override {
        BookTest::SetUp();
        notes.clear();
        bookNotePrinter = collectNote;
    }
    void TearDown() override {
        closePolyglotBook();
        bookNotePrinter = printBookNoteAsComment;
        BookTest::TearDown();
    }
    // Opens the book, expecting success.
    void open(const std::string& path) {
        char message[2048];
        ASSERT_EQ(openPolyglotBook(path.c_str(), message, sizeof message), 1) << message;
    }
    // The legal root list of the position on the board; returns the index of its last move.
    int rootMoves() {
        EXPECT_EQ(generateLegalMoves(), 1);
        return moveStart[1] - 1;
    }
    std::string chosen() {
        int last = rootMoves();
        Move m = choosePolyglotMove(moveStart[0], last);
        char text[8];
        return m == 0 ? "none" : moveToText(m, text);
    }
};

uint64_t keyAfter(const std::string& moves) {
    setupStartPosition();
    EXPECT_TRUE(playGameMoves(moves)) << moves;
    return polyglotKey();
}

const uint64_t START_KEY = 0x463b96181691fc9cull;

// The format's published example keys; the en-passant number counts only with a pawn beside the
// pawn that stepped twice (after e2e4 none stands beside e4; after f7f5 the pawn on e5 does).
TEST_F(Polyglot, KeysOfThePublishedPositions) {
    struct Case {
        const char* moves;
        uint64_t key;
    };
    const Case cases[] = {
        {"", START_KEY},
        {"e2e4", 0x823c9b50fd114196ull},
        {"e2e4 d7d5", 0x0756b94461c50fb0ull},
        {"e2e4 d7d5 e4e5", 0x662fafb965db29d4ull},
        {"e2e4 d7d5 e4e5 f7f5", 0x22a48b5a8e47ff78ull},
        {"e2e4 d7d5 e4e5 f7f5 e1e2", 0x652a607ca3f242c1ull},
        {"e2e4 d7d5 e4e5 f7f5 e1e2 e8f7", 0x00fdd303c946bdd9ull},
        {"a2a4 b7b5 h2h4 b5b4 c2c4", 0x3c8123ea7b067637ull},
        {"a2a4 b7b5 h2h4 b5b4 c2c4 b4c3 a1a3", 0x5c3f9b829b279560ull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.moves);
        EXPECT_EQ(keyAfter(c.moves), c.key);
    }
}

// A set-up position gives the same key as the game that reaches it, en passant included.
TEST_F(Polyglot, KeysOfSetUpPositions) {
    struct Case {
        const char* fen;
        uint64_t key;
    };
    const Case cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", START_KEY},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", 0x823c9b50fd114196ull},
        {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", 0x22a48b5a8e47ff78ull},
        {"rnbqkbnr/p1pppppp/8/8/PpP4P/8/1P1PPPP1/RNBQKBNR b KQkq c3 0 3", 0x3c8123ea7b067637ull},
        {"rnbq1bnr/ppp1pkpp/8/3pPp2/8/8/PPPPKPPP/RNBQ1BNR w - - 0 4", 0x00fdd303c946bdd9ull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        ASSERT_EQ(setupFromFen(c.fen), 1);
        EXPECT_EQ(polyglotKey(), c.key);
    }
}

// Book moves as the format writes them, in positions where each is (or is not) legal.
TEST_F(Polyglot, BookMovesBecomeTheEnginesMoves) {
    struct Case {
        const char* fen;
        const char* bookMove;
        const char* move;  // the engine's move text, or "none"
        Move flag;         // a flag the engine's move must carry
    };
    const char* bothCastle = "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1";
    const char* blackCastles = "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R b KQkq - 0 1";
    const Case cases[] = {
        {START_FEN, "e2e4", "e2e4", 0},
        {START_FEN, "g1f3", "g1f3", 0},
        {START_FEN, "e2e5", "none", 0},
        {START_FEN, "e1h1", "none", 0},  // the king takes its rook only where it may castle
        {bothCastle, "e1h1", "e1g1", MOVE_OO},
        {bothCastle, "e1a1", "e1c1", MOVE_OOO},
        {blackCastles, "e8h8", "e8g8", MOVE_OO},
        {blackCastles, "e8a8", "e8c8", MOVE_OOO},
        {"r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w Qkq - 0 1", "e1h1", "none", 0},  // no right
        {"k7/8/8/8/8/8/8/4RK2 w - - 0 1", "e1a1", "e1a1", 0},  // a rook's own move, not castling
        {"4k3/2P5/8/8/8/8/8/4K3 w - - 0 1", "c7c8q", "c7c8q", MOVE_PROMOTION},
        {"4k3/2P5/8/8/8/8/8/4K3 w - - 0 1", "c7c8n", "c7c8n", MOVE_PROMOTION},
        {"4k3/2P5/8/8/8/8/8/4K3 w - - 0 1", "c7c8r", "c7c8r", MOVE_PROMOTION},
        {"4k3/2P5/8/8/8/8/8/4K3 w - - 0 1", "c7c8b", "c7c8b", MOVE_PROMOTION},
        {"4k3/2P5/8/8/8/8/8/4K3 w - - 0 1", "c7c8", "none", 0},  // a promotion names its piece
        {START_FEN, "e2e4q", "none", 0},                         // and only a promotion does
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.bookMove);
        ASSERT_EQ(setupFromFen(c.fen), 1);
        int last = rootMoves();
        Move m = polyglotMoveInList(bookMoveOf(c.bookMove), moveStart[0], last);
        char text[8];
        EXPECT_EQ(m == 0 ? std::string("none") : std::string(moveToText(m, text)), c.move);
        if (m != 0) {
            EXPECT_EQ(m & c.flag, c.flag);
            Move parsed = 0;
            ASSERT_EQ(parseMove(c.move, &parsed), 1);  // the very word the engine plays for that text
            EXPECT_EQ(m, parsed);
        }
    }
}

TEST(PolyglotWeights, DrawsPickEntriesInProportionToTheirWeights) {
    struct Case {
        std::vector<int32_t> weights;
        int32_t draw;
        int index;
    };
    const Case cases[] = {
        {{3, 1}, 0, 0},
        {{3, 1}, 2, 0},
        {{3, 1}, 3, 1},
        {{3, 1}, 4, 0},
        {{3, 1}, 7, 1},
        {{0, 5, 0, 1}, 0, 1},
        {{0, 5, 0, 1}, 4, 1},
        {{0, 5, 0, 1}, 5, 3},
        {{0, 0}, 9, -1},
        {{32767, 65535}, 2147483647, 1},  // the largest draw: 2147483647 mod 98302 = 76457
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.draw);
        EXPECT_EQ(pickWeighted(c.weights.data(), static_cast<int>(c.weights.size()), c.draw), c.index);
    }
}

// A small book around the start position: other keys before and after it, a weight-0 move, an illegal
// move and two playable ones.
std::vector<BookLine> startBook() {
    return {
        {START_KEY - 1, "a2a3", 9},
        {START_KEY, "e2e4", 3},
        {START_KEY, "c2c4", 0},
        {START_KEY, "e2e5", 5},
        {START_KEY, "d2d4", 1},
        {START_KEY + 1, "h2h3", 9},
        {0x823c9b50fd114196ull, "c7c5", 2},
        {0xffffffffffffffffull, "b1c3", 1},
        {0, "g1f3", 1},
    };
}

TEST_F(Polyglot, ReadsThePositionsEntriesOnly) {
    ScratchDir dir;
    writeBook(dir.file("book.bin"), startBook());
    open(dir.file("book.bin"));
    EXPECT_EQ(polyglotBookEntries(), 9);
    PolyglotEntry entries[POLYGLOT_POSITION_ENTRIES];
    ASSERT_EQ(readPolyglotEntries(START_KEY, entries, POLYGLOT_POSITION_ENTRIES), 4);
    const int32_t weights[] = {3, 0, 5, 1};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(entries[i].weight, weights[i]);
    EXPECT_EQ(entries[0].move, bookMoveOf("e2e4"));
    EXPECT_EQ(readPolyglotEntries(0, entries, POLYGLOT_POSITION_ENTRIES), 1);  // the first and last keys
    EXPECT_EQ(readPolyglotEntries(0xffffffffffffffffull, entries, POLYGLOT_POSITION_ENTRIES), 1);
    EXPECT_EQ(readPolyglotEntries(12345, entries, POLYGLOT_POSITION_ENTRIES), 0);
}

// Over many seeded draws only the legal moves of weight above 0 come, about 3 to 1, each draw noting
// the illegal one; the same seed gives the same moves.
TEST_F(Polyglot, ChoosesLegalMovesByWeight) {
    ScratchDir dir;
    writeBook(dir.file("book.bin"), startBook());
    open(dir.file("book.bin"));
    setupStartPosition();
    auto draws = [&](unsigned seed) {
        std::srand(seed);
        std::string moves;
        for (int i = 0; i < 400; ++i) moves += chosen() + " ";
        return moves;
    };
    std::string first = draws(7);
    EXPECT_EQ(first, draws(7));
    int e4 = 0;
    int d4 = 0;
    for (size_t at = 0; (at = first.find("e2e4", at)) != std::string::npos; ++at) ++e4;
    for (size_t at = 0; (at = first.find("d2d4", at)) != std::string::npos; ++at) ++d4;
    EXPECT_EQ(e4 + d4, 400);
    EXPECT_GT(e4, 250);
    EXPECT_LT(e4, 350);
    ASSERT_EQ(notes.size(), 800u);
    EXPECT_EQ(notes[0], "BookFile: the book move e2e5 is not legal here; left out");
    // After 1.e4 the book's move for Black; after 1.d4 it has none.
    ASSERT_TRUE(playGameMoves("e2e4"));
    EXPECT_EQ(chosen(), "c7c5");
    setupStartPosition();
    ASSERT_TRUE(playGameMoves("d2d4"));
    EXPECT_EQ(chosen(), "none");
}

TEST_F(Polyglot, NoBookNoMoveAndNoDraw) {
    setupStartPosition();
    std::srand(11);
    int expected = std::rand();
    std::srand(11);
    EXPECT_EQ(chosen(), "none");
    EXPECT_EQ(std::rand(), expected);  // the engine's own book draws as if nothing had been asked
}

// Each file that is no book is refused with its reason; the book in use before stays.
TEST_F(Polyglot, RefusesWhatIsNoBook) {
    ScratchDir dir;
    writeBook(dir.file("good.bin"), startBook());
    std::vector<BookLine> unsorted = startBook();
    std::swap(unsorted[0], unsorted[1]);
    writeBook(dir.file("unsorted.bin"), unsorted, false);
    writeBytes(dir.file("15.bin"), 15);
    writeBytes(dir.file("40.bin"), 40);
    writeBytes(dir.file("empty.bin"), 0);
    ASSERT_EQ(mkdir(dir.file("dir").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0644), 0);
    writeBook(dir.file("secret.bin"), startBook());
    ASSERT_EQ(chmod(dir.file("secret.bin").c_str(), 0), 0);
    struct Case {
        std::string path;
        std::string reason;
    };
    std::vector<Case> cases = {
        {dir.file("missing.bin"), " (No such file or directory)"},
        {dir.file("dir"), " is a directory, not a book file"},
        {dir.file("fifo"), " is a FIFO, not a book file"},
        {"/dev/zero", " is a device, not a book file"},
        {dir.file("15.bin"), " is 15 bytes long, not a whole number of 16-byte polyglot entries"},
        {dir.file("40.bin"), " is 40 bytes long, not a whole number of 16-byte polyglot entries"},
        {dir.file("empty.bin"), " is empty"},
        {dir.file("unsorted.bin"),
         " is not a polyglot book: its entries are not sorted by key (entry 2 is lower than the one before "
         "it)"},
        {std::string(POLYGLOT_NAME_SIZE, 'x'), "the path is longer than 1023 characters"},
    };
    if (geteuid() != 0) cases.push_back({dir.file("secret.bin"), " (Permission denied)"});
    for (const std::string& before : {std::string(), dir.file("good.bin")}) {
        if (!before.empty()) open(before);
        std::string inUse =
            before.empty() ? "the engine's own book stays in use" : "the book " + before + " stays in use";
        for (const Case& c : cases) {
            SCOPED_TRACE(c.path + " after " + before);
            char message[4096];
            EXPECT_EQ(openPolyglotBook(c.path.c_str(), message, sizeof message), 0);
            std::string text = message;
            EXPECT_EQ(text.rfind("BookFile: ", 0), 0u) << text;
            EXPECT_NE(text.find(c.reason + "; " + inUse), std::string::npos) << text;
            EXPECT_EQ(polyglotBookName, before);
        }
    }
}

// A book of 4 GiB (a sparse file: entries of key 0, then the start position's) is checked and probed
// without being read whole, its offsets beyond what 32 bits hold.
TEST_F(Polyglot, AHugeBookIsProbedAtItsEnd) {
    ScratchDir dir;
    std::string last = dir.file("last.bin");
    writeBook(last, {{START_KEY, "e2e4", 1}});
    char entry[POLYGLOT_ENTRY_SIZE];
    std::ifstream(last, std::ios::binary).read(entry, sizeof entry);
    constexpr int64_t HUGE_ENTRIES = int64_t{1} << 28;
    std::string path = dir.file("huge.bin");
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    off_t lastOffset = static_cast<off_t>((HUGE_ENTRIES - 1) * POLYGLOT_ENTRY_SIZE);
    EXPECT_EQ(pwrite(fd, entry, sizeof entry, lastOffset), static_cast<ssize_t>(sizeof entry));
    close(fd);
    open(path);
    EXPECT_EQ(polyglotBookEntries(), HUGE_ENTRIES);
    setupStartPosition();
    EXPECT_EQ(chosen(), "e2e4");
}

// A book cut short under the engine is dropped at the next probe, with a note, and no move comes from it.
TEST_F(Polyglot, ABookThatCannotBeReadIsDropped) {
    ScratchDir dir;
    writeBook(dir.file("book.bin"), startBook());
    open(dir.file("book.bin"));
    ASSERT_EQ(truncate(dir.file("book.bin").c_str(), 0), 0);
    setupStartPosition();
    EXPECT_EQ(chosen(), "none");
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], "BookFile: " + dir.file("book.bin") +
                            " cannot be read any more; the engine's own book is used");
    EXPECT_STREQ(polyglotBookName, "");
}

}  // namespace
