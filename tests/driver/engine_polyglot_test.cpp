// Polyglot books named with BookFile, through the real binary.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "book/learn_file.h"
#include "book/polyglot_key.h"
#include "book/store.h"
#include "position/setup.h"
#include "tests/book/book_support.h"
#include "tests/book/polyglot_support.h"
#include "tests/support/engine_run.h"

namespace {

// A search line of any depth and score.
const std::string INFO =
    "(info depth [0-9]+ score (cp -?[0-9]+|mate -?[0-9]+) nodes [0-9]+ nps [0-9]+ time [0-9]+ pv( "
    "[a-h1-8qrbn]+)+\n)";
// Every wait for an answer in line-by-line mode gets this limit; a wait that runs out fails the
// test instead of blocking it.
constexpr int SAFETY_SECONDS = 120;

// Works on the process-wide position: it plays the moves from the start position, reads the key,
// then sets the start position up again so that no caller sees the moves. An empty string gives
// the key of the start position itself. A move that cannot be played is only reported, and the key
// of whatever position was reached is still returned.
uint64_t keyAfter(const std::string& moves) {
    setupStartPosition();
    EXPECT_TRUE(playGameMoves(moves)) << moves;
    uint64_t key = polyglotKey();
    setupStartPosition();
    return key;
}

// The book of these tests: 1.e4 e5 2.Nf3 Nc6 3.Bb5, and after 1.d4 only a move that is not legal there.
std::vector<BookLine> gameBook() {
    // The entries stand in game order, not in key order. After 1.d4 the black pawn on d7 blocks
    // the queen, which is what makes d8d5 illegal.
    return {
        {keyAfter(""), "e2e4", 7},
        {keyAfter("e2e4 e7e5"), "g1f3", 1},
        {keyAfter("e2e4 e7e5 g1f3 b8c6"), "f1b5", 1},
        {keyAfter("d2d4"), "d8d5", 1},
    };
}

// File paths go into regular expressions here, so their special characters need a backslash. In
// the replacement, $& stands for the matched character: "/tmp/book.bin" becomes "/tmp/book\.bin",
// where the dot matches only a dot.
std::string escaped(const std::string& text) {
    return std::regex_replace(text, std::regex("[.^$|()\\[\\]{}*+?\\\\]"), "\\$&");
}

// What follows the engine's "uciok".
std::string afterUciok(const std::string& out) {
    size_t at = out.find("uciok\n");
    // The 6 skips "uciok" and its newline. Without a "uciok" the whole output comes back behind a
    // marker, so the failure message shows what the engine did print.
    return at == std::string::npos ? "(no uciok)\n" + out : out.substr(at + 6);
}

// Runs the lines in one engine all at once, and in another one line at a time, each line answered
// before the next is sent; both must print out (a regular expression) after "uciok".
void expectSession(const EngineDir& dir, const std::vector<std::string>& lines, const std::string& out) {
    std::string input = "uci\n";
    for (const std::string& line : lines) input += line + "\n";
    EngineRun whole = dir.run(input + "quit\n");
    // regex_match must cover the whole text, so an extra, missing or misplaced line fails as well
    // as a wrong one.
    EXPECT_TRUE(std::regex_match(afterUciok(whole.out), std::regex(out))) << afterUciok(whole.out);
    EXPECT_EQ(whole.err, "");
    EXPECT_EQ(whole.status, 0);

    std::unique_ptr<EngineProcess> engine = dir.start();
    engine->send("uci\n");
    int answered = 0;
    for (const std::string& line : lines) {
        engine->send(line + "\nisready\n");
        // The wait is for the answered-th "readyok" of the whole output: the third line needs
        // three of them, so an earlier answer cannot pass for this one. A failed ASSERT leaves
        // only this helper; the calling test runs on.
        ASSERT_TRUE(engine->waitForOutput("readyok\n", ++answered, SAFETY_SECONDS)) << line;
    }
    engine->send("quit\n");
    EngineRun single = engine->wait();
    // The "readyok" lines exist only in this run. Taking them out lets the same expression serve
    // both runs.
    std::string printed = std::regex_replace(afterUciok(single.out), std::regex("readyok\n"), "");
    EXPECT_TRUE(std::regex_match(printed, std::regex(out))) << printed;
    EXPECT_EQ(single.err, "");
    EXPECT_EQ(single.status, 0);
}

TEST(EnginePolyglot, BookMovesComeFirstAndEveryBadFileIsRefused) {
    EngineDir dir;
    std::string book = dir.path() + "/book.bin";
    writeBook(book, gameBook());
    std::vector<BookLine> unsorted = gameBook();
    // Descending order puts the first break at the second entry, the number that the expected note
    // names.
    std::sort(unsorted.begin(), unsorted.end(), [](auto& a, auto& b) { return a.key > b.key; });
    writeBook(dir.path() + "/unsorted.bin", unsorted, false);
    // One byte short of a single 16-byte entry.
    dir.writeFile("15.bin", std::string(15, 'x'));
    ASSERT_EQ(mkdir((dir.path() + "/books").c_str(), 0755), 0);
    // Nothing opens the other end of this FIFO, so an engine that simply opened it for reading
    // would block there and never answer.
    ASSERT_EQ(mkfifo((dir.path() + "/fifo").c_str(), 0644), 0);
    // Each refusal ends with this text, which ties it to the book loaded first; the g1f3 answered
    // after the six refusals shows that book still working.
    const std::string keeps = "; the book " + escaped(book) + " stays in use\n";
    const std::string path = escaped(dir.path());
    // INFO ends in a group, so the "+" that follows it asks for one or more search lines. They
    // must appear after the illegal d8d5, where the engine has to search, and after the book is
    // dropped. The empty BookFile value is sent twice but its note is expected once: the repeat
    // prints nothing.
    expectSession(dir,
                  {
                      "setoption name BookFile value " + book,
                      "position startpos",
                      "go depth 5",
                      "position startpos moves e2e4 e7e5 g1f3 b8c6",
                      "go depth 5",
                      "setoption name BookFile value " + dir.path() + "/books",
                      "setoption name BookFile value " + dir.path() + "/fifo",
                      "setoption name BookFile value /dev/zero",
                      "setoption name BookFile value " + dir.path() + "/15.bin",
                      "setoption name BookFile value " + dir.path() + "/unsorted.bin",
                      "setoption name BookFile value " + dir.path() + "/missing.bin",
                      "position startpos moves e2e4 e7e5",
                      "go depth 5",
                      "position startpos moves d2d4",
                      "go depth 2",
                      "setoption name BookFile value",
                      "setoption name BookFile value",
                      "position startpos",
                      "go depth 2",
                  },
                  "info string BookFile: " + escaped(book) +
                      ", 4 entries\n"
                      "info string book move e2e4\nbestmove e2e4\n"
                      "info string book move f1b5\nbestmove f1b5\n"
                      "info string BookFile: " +
                      path + "/books is a directory, not a book file" + keeps +
                      "info string BookFile: " + path + "/fifo is a FIFO, not a book file" + keeps +
                      "info string BookFile: /dev/zero is a device, not a book file" + keeps +
                      "info string BookFile: " + path +
                      "/15.bin is 15 bytes long, not a whole number of 16-byte polyglot entries" + keeps +
                      "info string BookFile: " + path +
                      "/unsorted.bin is not a polyglot book: its entries are not sorted by key \\(entry 2 is "
                      "lower than the one before it\\)" +
                      keeps + "info string BookFile: cannot open " + path +
                      "/missing.bin \\(No such file or directory\\)" + keeps +
                      "info string book move g1f3\nbestmove g1f3\n"
                      "info string BookFile: the book move d8d5 is not legal here; left out\n" +
                      INFO +
                      "+bestmove [a-h1-8]+( ponder [a-h1-8]+)?\n"
                      "info string BookFile: no book named; the engine's own book is used\n" +
                      INFO + "+bestmove [a-h1-8]+( ponder [a-h1-8]+)?\n");
}

TEST(EnginePolyglot, OwnBookFalseTurnsThePolyglotBookOffToo) {
    EngineDir dir;
    std::string book = dir.path() + "/book.bin";
    writeBook(book, gameBook());
    // The book is loaded and announced even while OwnBook is false, yet the first "go" searches.
    // Setting OwnBook to true brings the book move back without naming the file again.
    expectSession(
        dir,
        {"setoption name OwnBook value false", "setoption name BookFile value " + book, "position startpos",
         "go depth 2", "setoption name OwnBook value true", "position startpos", "go depth 2"},
        "info string BookFile: " + escaped(book) + ", 4 entries\n" + INFO +
            "+bestmove [a-h1-8]+( ponder [a-h1-8]+)?\ninfo string book move e2e4\nbestmove e2e4\n");
}

// Under xboard the option is set by "option BookFile=PATH", and every note is a comment line.
TEST(EnginePolyglot, XboardSetsTheBookAndPrintsItsNotesAsComments) {
    EngineDir dir;
    std::string book = dir.path() + "/book.bin";
    writeBook(book, gameBook());
    // In the first game the engine plays White and answers e7e5 from the book. In the second,
    // "force" lets d2d4 be entered for White, and "go" then makes the engine move for Black, where
    // the book holds only the illegal d8d5.
    EngineRun run =
        dir.run("xboard\nprotover 2\noption BookFile=" + book +
                "\noption BookFile=/dev/zero\nnew\nst 1\ngo\nusermove e7e5\nnew\nforce\nusermove d2d4\n"
                "sd 2\ngo\noption BookFile=\nquit\n");
    // Plain substrings, searched in this order with other output allowed between them, so the
    // paths need no escaping. The bare "move " stands for a searched move, which is not fixed.
    const std::string expected[] = {
        "feature option=\"BookFile -file \"\n",
        "\n# BookFile: " + book + ", 4 entries\n",
        "\n# option: BookFile: /dev/zero is a device, not a book file; the book " + book + " stays in use\n",
        "\nmove e2e4\n",
        "\nmove g1f3\n",
        "\n# BookFile: the book move d8d5 is not legal here; left out\n",
        "\nmove ",
        "\n# BookFile: no book named; the engine's own book is used\n",
    };
    size_t at = 0;
    for (const std::string& line : expected) {
        size_t found = run.out.find(line, at);
        EXPECT_NE(found, std::string::npos) << line << "\nin\n" << run.out;
        if (found != std::string::npos) at = found + 1;  // the next line may begin with this one's newline
    }
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
}

// Every record of a learn file, as text, sorted (a save reverses the order within a bucket).
std::vector<std::string> learnRecords(const std::string& path) {
    // The records are read through the global store, so it is emptied first to keep out earlier
    // ones and again at the end to leave none behind.
    storeClear();
    EXPECT_EQ(loadLearnFile(path.c_str()), 1);
    std::vector<std::string> records;
    for (StoredPosition* head : storeBuckets)
        for (StoredPosition* r = head; r != nullptr; r = r->next)
            records.push_back(std::string(r->keyText) + " book " + std::to_string(r->fromBook) + " learned " +
                              std::to_string(r->learned) + " score " + std::to_string(r->score) + " depth " +
                              std::to_string(r->depth));
    storeClear();
    std::sort(records.begin(), records.end());
    return records;
}

// A game whose moves all come from the polyglot book leaves the learn file's records as they were; one
// that leaves the book adds the positions it searched and keeps the rest, and the next start loads it.
TEST(EnginePolyglot, GamesFromThePolyglotBookKeepTheLearnFile) {
    EngineDir dir;
    dir.writeFile("tavrik.boo", "e2e4 e7e5 g1f3 b8c6\nd2d4 d7d5\n");
    ASSERT_EQ(dir.run("uci\nquit\n").status, 0);
    std::string learnFile = dir.path() + "/tavrik.lrn";
    std::vector<std::string> before = learnRecords(learnFile);
    // The two book lines hold 4 + 2 = 6 moves, and no position reached after one of them occurs
    // twice.
    ASSERT_EQ(before.size(), 6u);
    std::string book = dir.path() + "/book.bin";
    writeBook(book, gameBook());
    std::string bookGame = "uci\nsetoption name BookFile value " + book +
                           "\nucinewgame\nposition startpos\ngo depth 3\n"
                           "position startpos moves e2e4 e7e5\ngo depth 3\n"
                           "position startpos moves e2e4 e7e5 g1f3 b8c6\ngo depth 3\nquit\n";
    EngineRun run = dir.run(bookGame);
    EXPECT_NE(
        run.out.find("info string book move e2e4\nbestmove e2e4\ninfo string book move g1f3\nbestmove g1f3\n"
                     "info string book move f1b5\nbestmove f1b5\n"),
        std::string::npos)
        << run.out;
    // Equal lists mean that no record was added, lost or changed in any of the fields put into the
    // text.
    EXPECT_EQ(learnRecords(learnFile), before);

    run = dir.run("uci\nsetoption name BookFile value " + book +
                  "\nucinewgame\nposition startpos moves e2e4 e7e5 g1f3 b8c6 f1b5 a7a6\ngo depth 3\nquit\n");
    std::vector<std::string> after = learnRecords(learnFile);
    // The game has left the book after a7a6 and has a single "go", so exactly one record is new.
    EXPECT_EQ(after.size(), before.size() + 1);
    for (const std::string& record : before)
        EXPECT_NE(std::find(after.begin(), after.end(), record), after.end()) << record;
    // A further start has to read the enlarged file through to the closing "done".
    run = dir.run("uci\nquit\n");
    EXPECT_NE(run.out.find(".... done\n"), std::string::npos) << run.out;
}

}  // namespace
