// Chess960 through the real binary: UCI with UCI_Chess960, xboard with the fischerandom variant, and what
// a Chess960 game leaves in the data files.

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/engine_run.h"

namespace {

constexpr int SAFETY_SECONDS = 120;

// Queen-side castling mates: the rook lands on d1 and the d-file is open to the black king, whose other
// squares are its own or covered by the bishop. No other move mates.
const char* const CASTLING_MATES = "2rkr3/2p1p3/8/1B6/8/8/8/RK6 w A - 0 1";

std::string after(const std::string& out, const std::string& marker) {
    size_t at = out.find(marker);
    return at == std::string::npos ? "(no " + marker + ")\n" + out : out.substr(at + marker.size());
}

// Runs the lines in one engine all at once, and in another one line at a time, each answered before the
// next is sent (sync is the line that asks for an answer, reply the answer); both must print out (a
// regular expression) after marker, and err on standard error.
void expectSession(const std::string& opening, const std::vector<std::string>& lines, const std::string& sync,
                   const std::string& reply, const std::string& marker, const std::string& out,
                   const std::string& err) {
    EngineDir dir;
    std::string input = opening;
    for (const std::string& line : lines) input += line + "\n";
    EngineRun whole = dir.run(input + "quit\n");
    EXPECT_TRUE(std::regex_match(after(whole.out, marker), std::regex(out))) << after(whole.out, marker);
    EXPECT_EQ(whole.err, err);
    EXPECT_EQ(whole.status, 0);

    std::unique_ptr<EngineProcess> engine = dir.start();
    engine->send(opening);
    int answered = 0;
    for (const std::string& line : lines) {
        engine->send(line + "\n" + sync);
        ASSERT_TRUE(engine->waitForOutput(reply, ++answered, SAFETY_SECONDS)) << line;
    }
    engine->send("quit\n");
    EngineRun single = engine->wait();
    std::string printed = std::regex_replace(after(single.out, marker), std::regex(reply), "");
    EXPECT_TRUE(std::regex_match(printed, std::regex(out))) << printed;
    EXPECT_EQ(single.err, err);
    EXPECT_EQ(single.status, 0);
}

const std::string INFO =
    "(info depth [0-9]+ score (cp -?[0-9]+|mate -?[0-9]+) nodes [0-9]+ nps [0-9]+ time [0-9]+ pv( "
    "[a-h1-8qrbn]+)+\n)";

}  // namespace

// UCI: castling is read and written as the king taking its own rook; the standard form is read where it
// names one castling; a standard FEN still plays; each bad castling field says why and changes nothing.
TEST(EngineChess960, UciCastlesAsTheKingTakingItsRook) {
    expectSession(
        "uci\n",
        {"setoption name UCI_Chess960 value true", std::string("position fen ") + CASTLING_MATES,
         "go depth 3",
         "position fen bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9 moves f1f2 "
         "f8e8 g1h1 g8h8",
         "position fen rk2r3/pppbnppp/3p2n1/P2q4/2BP3P/3N1P2/1PP5/RK1QR1N1 w EAea - 0 12 moves d1d2 "
         "b8a8 b1a1 e7c6",
         "go depth 2",
         "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 moves e2e4 e7e5 g1f3 "
         "b8c6 f1c4 g8f6 e1g1 f8c5 f3g5 e8h8",
         "go depth 2", "position fen rk6/8/8/8/8/8/8/RK6 w C - 0 1",
         "position fen rk4rr/8/8/8/8/8/8/RK4RR w KG - 0 1", "position fen rk6/8/8/8/8/8/1K6/R7 w A - 0 1",
         "position fen r1k5/8/8/8/8/8/8/RK6 w Aa - 0 1", "setoption name UCI_Chess960 value false",
         "position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1"},
        "isready\n", "readyok\n", "uciok\n",
        INFO +
            "*info depth [0-9]+ score mate 1 nodes [0-9]+ nps [0-9]+ time [0-9]+ pv b1a1\n"
            "bestmove b1a1\n" +
            INFO + "*bestmove [a-h1-8]+( ponder [a-h1-8]+)?\n" + INFO +
            "*bestmove [a-h1-8]+( ponder [a-h1-8]+)?\n"
            "info string position: castling: a file letter names no rook of that colour on its "
            "first row\n"
            "info string position: not a position the engine can set up; unchanged: "
            "rk6/8/8/8/8/8/8/RK6 w C - 0 1\n"
            "info string position: castling: two rights on one wing \\(ambiguous letters\\)\n"
            "info string position: not a position the engine can set up; unchanged: "
            "rk4rr/8/8/8/8/8/8/RK4RR w KG - 0 1\n"
            "info string position: castling: a right for a king that is not on its first row\n"
            "info string position: not a position the engine can set up; unchanged: "
            "rk6/8/8/8/8/8/1K6/R7 w A - 0 1\n"
            "info string position: castling: both kings have rights but stand on different files\n"
            "info string position: not a position the engine can set up; unchanged: "
            "r1k5/8/8/8/8/8/8/RK6 w Aa - 0 1\n"
            "info string position: castling: file letters are Chess960 castling, which is off\n"
            "info string position: not a position the engine can set up; unchanged: "
            "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1\n",
        "");
}

// xboard: the variant is announced and chosen after "new"; castling goes both ways as O-O and O-O-O (the
// king taking its rook and the standard form are read too); "new" is standard chess again.
TEST(EngineChess960, XboardCastlesWithWords) {
    expectSession("protover 2\n",
                  {"new", "variant fischerandom", std::string("setboard ") + CASTLING_MATES, "sd 3", "go",
                   "setboard 1r2k2r/8/8/8/8/8/8/R3K2R b KQk - 0 1", "force", "O-O", "undo", "e8h8", "undo",
                   "usermove e8g8", "undo", "O-O-O", "setboard rk6/8/8/8/8/8/8/RK6 w C - 0 1",
                   "variant crazyhouse", "new", "setboard rk6/8/8/8/8/8/8/RK6 w A - 0 1"},
                  "ping 1\n", "pong 1\n", "done=1\n",
                  "(#.*\n| *[0-9]+ +-?[0-9]+ .*\n)*move O-O-O\n1-0 \\{White mates\\}\n"
                  "Illegal move: O-O-O\n"
                  "# setboard: castling: a file letter names no rook of that colour on its first row\n"
                  "Error \\(unsupported variant\\): crazyhouse\n"
                  "# setboard: castling: file letters are Chess960 castling, which is off\n",
                  "#error: setboard\n#error: variant crazyhouse\n#error: setboard\n");
}

// The engine's knowledge is standard chess: a Chess960 game, even from the standard start position, adds
// nothing to the learn file, takes no book move, and is not appended to the games file.
TEST(EngineChess960, GamesLeaveTheDataFilesAlone) {
    EngineDir plain;
    plain.writeFile("tavrik.boo", "e2e4 e7e5 g1f3\n");
    plain.run("uci\nquit\n");
    const std::string untouched = plain.readFile("tavrik.lrn");
    ASSERT_FALSE(untouched.empty());

    EngineDir dir;
    dir.writeFile("tavrik.boo", "e2e4 e7e5 g1f3\n");
    EngineRun run = dir.run(
        "uci\nsetoption name UCI_Chess960 value true\nucinewgame\nposition startpos\ngo depth 3\n"
        "position startpos moves e2e4\ngo depth 3\nposition startpos moves e2e4 e7e5\ngo depth 3\nquit\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(dir.readFile("tavrik.lrn"), untouched);
    EXPECT_FALSE(dir.hasFile("tavrik_games.pgn"));
    // Every move comes from a search (the book's would come at once, without a thinking line).
    std::smatch found;
    const std::regex searched(INFO + "*info depth 3 [^\n]*\nbestmove ");
    int moves = 0;
    for (std::string out = run.out; std::regex_search(out, found, searched); out = found.suffix()) moves++;
    EXPECT_EQ(moves, 3) << run.out;
}
