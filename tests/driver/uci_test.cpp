// The UCI reader through the real binary.

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>

#include "tests/support/engine_run.h"
#include "tests/support/transcript.h"

namespace {

const std::string START_FEATURES = "feature setboard=1\nfeature done=1\n";
const std::string HANDSHAKE = std::string("id name tavrik ") + TAVRIK_VERSION +
                              "\n"
                              "id author the tavrik authors\n"
                              "option name Hash type spin default 24 min 1 max " +
                              (sizeof(void*) == 4 ? "1024" : "65536") +
                              "\n"
                              "option name Clear Hash type button\n"
                              "option name OwnBook type check default true\n"
                              "option name BookFile type string default <empty>\n"
                              "option name Move Overhead type spin default 50 min 0 max 5000\n"
                              "option name Ponder type check default false\n"
                              "option name UCI_AnalyseMode type check default false\n"
                              "option name MultiPV type spin default 1 min 1 max 64\n"
                              "option name UCI_Chess960 type check default false\n"
                              "uciok\n";

// What the engine printed after its answer to "uci". A GUI that opens with "uci" gets no xboard feature
// lines at start-up.
std::string afterHandshake(const std::string& out) {
    size_t at = out.find(HANDSHAKE);
    if (at == std::string::npos || out.find(START_FEATURES) != std::string::npos)
        return "(no UCI start)\n" + out;
    return out.substr(at + HANDSHAKE.size());
}

// A search line of any depth and score, then the move.
const std::string INFO =
    "(info depth [0-9]+ score (cp -?[0-9]+|mate -?[0-9]+) nodes [0-9]+ nps [0-9]+ time [0-9]+ pv( "
    "[a-h1-8qrbn]+)+\n)";

const Transcript TRANSCRIPTS[] = {
    {"isready and a new game", "isready\nucinewgame\nisready\n", "readyok\nreadyok\n", ""},
    {"options: sound values are silent, the rest say why",
     "setoption name Hash value 32\nsetoption name Hash value 24\nsetoption name Clear Hash\n"
     "setoption name OwnBook value false\nsetoption name Move Overhead value 100\n"
     "setoption name Ponder value true\nsetoption name Foo value 1\nsetoption name Hash value 0\n"
     "setoption name Hash value x\nsetoption name Hash\nsetoption name OwnBook value maybe\n"
     "setoption name Move Overhead value 99999\nsetoption Hash 3\nsetoption name uci_analysemode value true\n"
     "setoption name UCI_AnalyseMode value 1\nisready\n",
     "info string no such option: Foo\n"
     "info string Hash needs a value from 1 to [0-9]+ \\(megabytes\\); unchanged\n"
     "info string Hash needs a value from 1 to [0-9]+ \\(megabytes\\); unchanged\n"
     "info string Hash needs a value from 1 to [0-9]+ \\(megabytes\\); unchanged\n"
     "info string OwnBook needs the value true or false; unchanged\n"
     "info string Move Overhead needs a value from 0 to 5000 \\(milliseconds\\); unchanged\n"
     "info string setoption needs: setoption name NAME \\[value VALUE\\]\n"
     "info string UCI_AnalyseMode needs the value true or false; unchanged\nreadyok\n",
     ""},
    {"a mate in moves, positive for the side that mates, found with the smallest tables",
     "setoption name Hash value 1\nposition fen 6k1/p4ppp/8/8/8/8/5PPP/4R1K1 w - - 0 1\ngo depth 3\n",
     INFO + "*info depth 3 score mate 1 nodes [0-9]+ nps [0-9]+ time [0-9]+ pv e1e8\nbestmove e1e8\n", ""},
    {"no legal move: bestmove 0000",
     "position fen 6k1/p4ppp/8/8/8/8/5PPP/4R1K1 b - - 0 1 moves h7h6 e1e8 h8h7\ngo depth 2\n"
     "position fen 6k1/p4ppp/8/8/8/8/5PPP/4R1K1 w - - 0 1 moves e1e8\ngo movetime 100\n",
     "info string position: illegal move, the moves before it stand: h8h7\n" + INFO +
         "*bestmove [a-h1-8]+( ponder [a-h1-8]+)?\nbestmove 0000\n",
     ""},
    {"a queen promotion stalemates, a bishop promotion leaves one move",
     "position fen k7/2P5/1K6/8/8/8/8/8 w - - 0 1 moves c7c8q\ngo depth 2\n"
     "position fen k7/2P5/1K6/8/8/8/8/8 w - - 0 1 moves c7c8b\ngo depth 2\n",
     "bestmove 0000\nbestmove a8b8\n", ""},
    {"castling as the king's two squares",
     "position fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1 moves e1g1 e8c8\ngo depth 2\n",
     INFO + "*bestmove [a-h1-8]+( ponder [a-h1-8]+)?\n", ""},
    {"bad positions and limits leave the engine answering",
     "position\nposition fen garbage\nposition sideways\nposition startpos moves e2e4 e7e5 e1e3 d2d4\n"
     "go depth 0\ngo wtime -5 btime -5\ngo depth 2 nodes 99999999999999999999\ngo depth x movetime "
     "50\nxyzzy\nisready\n",
     "info string position needs startpos or fen FEN; unchanged\n"
     "info string position: not a position the engine can set up; unchanged: garbage\n"
     "info string position needs startpos or fen FEN; unchanged: sideways\n"
     "info string position: illegal move, the moves before it stand: e1e3\n"
     "info string go depth takes 1 to 90; searching to 1\nbestmove [a-h1-8]+\n" +
         INFO + "*bestmove [a-h1-8]+( ponder [a-h1-8]+)?\n" + INFO +
         "*bestmove [a-h1-8]+( ponder [a-h1-8]+)?\n"
         "info string go: a number must follow depth\ninfo string go: unknown limit x\n" +
         INFO + "*bestmove [a-h1-8]+( ponder [a-h1-8]+)?\ninfo string unknown command: xyzzy\nreadyok\n",
     ""},
    {"quit during go infinite ends at once", "position startpos moves e2e4\ngo infinite\n", INFO + "*", ""},
};

TEST(UciProtocol, Transcripts) { expectTranscripts(TRANSCRIPTS, "uci\n", afterHandshake); }

// Only a first line "uci" makes a UCI session.
TEST(UciProtocol, OnlyTheFirstLineChoosesUci) {
    EngineDir dir;
    EngineRun xboard = dir.run("protover 1\nuci\nquit\n");
    EXPECT_EQ(xboard.out.substr(xboard.out.size() - 31), "feature time=1 colors=1 done=1\n");
    EXPECT_EQ(xboard.err, "#error: uci\n");
}

// A "position" line lists the whole game, so UCI lines may be long: a game of 600 plies is read whole,
// and only a line beyond any game's length is refused.
TEST(UciProtocol, LongPositionLinesAreReadWhole) {
    const char* cycle[] = {" g1f3", " g8f6", " f3g1", " f6g8"};
    std::string moves;
    for (int i = 0; i < 600; i++) moves += cycle[i % 4];
    EngineDir dir;
    EngineRun run = dir.run("uci\nposition startpos moves" + moves + " e2e4\ngo depth 2\n" +
                            std::string(200000, 'x') + "\nisready\nquit\n");
    std::string out = afterHandshake(run.out);
    // Black to move after e2e4: a black move, not one of the start position.
    EXPECT_TRUE(std::regex_match(
        out, std::regex(INFO + "*bestmove [a-h][78][a-h][1-8]( ponder [a-h1-8]+)?\nreadyok\n")))
        << out;
    EXPECT_EQ(run.err, "#error: line longer than 131071 characters\n");
}

// A game of a UCI session goes to the games file like any other, the engine's answers with their scores.
TEST(UciProtocol, GamesFileHoldsTheGame) {
    EngineDir dir;
    EngineRun run = dir.run(
        "uci\nsetoption name OwnBook value false\nucinewgame\nposition startpos moves e2e4\ngo depth 3\n"
        "ucinewgame\nposition startpos moves d2d4\ngo depth 3\nquit\n");
    std::string games = dir.readFile("tavrik_games.pgn");
    EXPECT_TRUE(std::regex_match(
        games, std::regex(" 1\\. e2e4 [a-h1-8]+\\{-?[0-9]+\\} \n 1\\. d2d4 [a-h1-8]+\\{-?[0-9]+\\} \n")))
        << games;
}

// "isready" is answered during a search and "stop" ends it with a move; "ponderhit" turns a ponder search
// into the engine's own, "stop" ends it.
TEST(UciProtocol, StopIsreadyAndPonderDuringASearch) {
    const struct {
        const char* name;
        const char* go;
        const char* then;  // sent once the search has printed a line
    } cases[] = {
        {"infinite", "go infinite\n", "isready\nstop\n"},
        {"ponder hit", "go ponder wtime 2000 btime 2000\n", "isready\nponderhit\n"},
        {"ponder miss", "go ponder wtime 2000 btime 2000\n", "isready\nstop\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EngineDir dir;
        std::unique_ptr<EngineProcess> engine = dir.start();
        engine->send(std::string("uci\nposition startpos moves e2e4 e7e5\n") + c.go);
        ASSERT_TRUE(engine->waitForOutput("info depth 5"));
        EXPECT_EQ(engine->output().find("bestmove"), std::string::npos);
        engine->send(c.then);
        ASSERT_TRUE(engine->waitForOutput("bestmove"));
        engine->send("quit\n");
        EngineRun run = engine->wait();
        std::string out = afterHandshake(run.out);
        EXPECT_TRUE(std::regex_match(
            out, std::regex(INFO + "+readyok\n" + INFO + "*bestmove [a-h1-8]+( ponder [a-h1-8]+)?\n")))
            << out;
        EXPECT_EQ(run.err, "");
    }
}

// A "position" that continues the game by the opponent's move makes the next "go" an answer to it: the
// learning rule sees the engine being mated by force and learns from the game, as under xboard.
TEST(UciProtocol, AnswersToTheOpponentsMovesLearn) {
    EngineDir dir;
    std::unique_ptr<EngineProcess> engine = dir.start();
    engine->send("uci\nucinewgame\n");
    std::string moves;
    for (int round = 1; round <= 10 && dir.readFile("tavrik.log").find("score is down") == std::string::npos;
         ++round) {
        engine->send("position fen 8/8/8/3k4/8/8/8/QR2K3 b - - 0 1" +
                     (moves.empty() ? "" : " moves" + moves) + "\ngo depth 5\n");
        ASSERT_TRUE(engine->waitForOutput("bestmove", round));
        std::smatch match;
        std::string out = engine->output();
        std::string last = out.substr(out.rfind("bestmove"));
        ASSERT_TRUE(std::regex_search(last, match, std::regex("^bestmove ([a-h1-8]+)( ponder ([a-h1-8]+))?")))
            << out;
        if (!match[2].matched) break;  // a mating move: the game is over
        moves += " " + match[1].str() + " " + match[3].str();
    }
    engine->send("quit\n");
    EngineRun run = engine->wait();
    EXPECT_NE(dir.readFile("tavrik.log").find("score is down"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("resign"), std::string::npos);
}

}  // namespace
