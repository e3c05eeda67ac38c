// The UCI reader through the real binary.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <thread>

#include "search/strength.h"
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
                              "option name UCI_LimitStrength type check default false\n"
                              "option name UCI_Elo type spin default " +
                              std::to_string(STRENGTH_ELO_MAX) + " min " + std::to_string(STRENGTH_ELO_MIN) +
                              " max " + std::to_string(STRENGTH_ELO_MAX) +
                              "\n"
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

const std::string ELO_RANGE = "info string UCI_Elo needs a value from " + std::to_string(STRENGTH_ELO_MIN) +
                              " to " + std::to_string(STRENGTH_ELO_MAX) + "; unchanged\n";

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
    {"strength options: values in range are silent, the rest say why and leave the level as it was",
     "setoption name UCI_LimitStrength value true\nsetoption name UCI_Elo value " +
         std::to_string(STRENGTH_ELO_MIN) + "\nsetoption name uci_elo value " +
         std::to_string(STRENGTH_ELO_MAX) + "\nsetoption name UCI_Elo value " +
         std::to_string(STRENGTH_ELO_MIN - 1) + "\nsetoption name UCI_Elo value " +
         std::to_string(STRENGTH_ELO_MAX + 1) +
         "\nsetoption name UCI_Elo value strong\nsetoption name UCI_Elo value 1500x\n"
         "setoption name UCI_Elo value\nsetoption name UCI_Elo\nsetoption name UCI_Elo value -99999999999\n"
         "setoption name UCI_LimitStrength value 1\nsetoption name UCI_LimitStrength\nisready\n",
     ELO_RANGE + ELO_RANGE + ELO_RANGE + ELO_RANGE + ELO_RANGE + ELO_RANGE + ELO_RANGE +
         "info string UCI_LimitStrength needs the value true or false; unchanged\n"
         "info string UCI_LimitStrength needs the value true or false; unchanged\nreadyok\n",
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
    {"a repeated go searches the position as sent, not the one after the engine's move",
     "setoption name OwnBook value false\nposition startpos\ngo depth 3\ngo depth 3\n",
     INFO + "*bestmove ([a-h][12][a-h][1-8]) ponder ([a-h1-8]+)\n" + INFO + "*bestmove \\4 ponder \\5\n", ""},
    {"a refused position leaves nothing to search until a good one comes",
     "position startpos moves e2e4\nposition fen garbage\ngo depth 2\ngo infinite\nstop\nposition startpos\n"
     "go depth 1\n",
     "info string position: not a position the engine can set up; unchanged: garbage\n"
     "info string no position to search: the last position was refused\nbestmove 0000\n"
     "info string no position to search: the last position was refused\nbestmove 0000\n" +
         INFO + "*bestmove [a-h][12][a-h][1-8]( ponder [a-h1-8]+)?\n",
     ""},
};

TEST(UciProtocol, Transcripts) { expectTranscripts(TRANSCRIPTS, "uci\n", afterHandshake); }

// A search line of line number k (a search of several lines), then one whose moves start with one of moves.
std::string numberedInfo(int k) {
    return "(info depth [0-9]+ multipv " + std::to_string(k) +
           " score (cp -?[0-9]+|mate -?[0-9]+) nodes [0-9]+ nps [0-9]+ time [0-9]+ pv( [a-h1-8qrbn]+)+\n)";
}
std::string infoStartingWith(const std::string& moves) {
    return "(info depth [0-9]+ score (cp -?[0-9]+|mate -?[0-9]+) nodes [0-9]+ nps [0-9]+ time [0-9]+ pv " +
           moves + "( [a-h1-8qrbn]+)*\n)";
}
const std::string BESTMOVE = "bestmove [a-h1-8]+( ponder [a-h1-8]+)?\n";
const std::string FORCED = "position fen k7/8/8/8/8/8/1r6/7K w - - 0 1\n";        // h1g1 is the only move
const std::string MATE_IN_TWO = "position fen 2k5/8/1K6/8/8/8/8/7R w - - 0 1\n";  // h1d1 c8b8 d1d8

// Several lines, root moves, mate search and forced moves. The searches stay below the node count at
// which the engine first looks at its input, so the "quit" behind them waits for their answers.
const Transcript ANALYSIS_TRANSCRIPTS[] = {
    {"MultiPV 3: three numbered lines at every depth, then line 1's move",
     "setoption name MultiPV value 3\nposition startpos\ngo depth 3\n",
     "(" + numberedInfo(1) + numberedInfo(2) + numberedInfo(3) + "){2}" + BESTMOVE, ""},
    {"fewer legal moves than lines: as many lines as moves",
     "setoption name MultiPV value 5\nposition fen k7/8/8/8/8/8/1r6/6K1 w - - 0 1\ngo depth 3\n",
     "(" + numberedInfo(1) + numberedInfo(2) + "){2}bestmove (g1f1|g1h1)( ponder [a-h1-8]+)?\n", ""},
    {"MultiPV back at 1 prints the plain lines",
     "setoption name MultiPV value 3\nsetoption name multipv value 1\nposition startpos\ngo depth 2\n",
     INFO + "+" + BESTMOVE, ""},
    {"bad MultiPV values are refused and change nothing",
     "setoption name MultiPV value 0\nsetoption name MultiPV value 1000\nsetoption name MultiPV value x\n"
     "setoption name MultiPV\nposition startpos\ngo depth 2\n",
     "(info string MultiPV needs a value from 1 to 64; unchanged\n){4}" + INFO + "+" + BESTMOVE, ""},
    {"searchmoves: only the named moves, up to the next keyword",
     "position startpos\ngo searchmoves e2e4 d2d4 depth 3\n",
     infoStartingWith("(e2e4|d2d4)") + "+bestmove (e2e4|d2d4)( ponder [a-h1-8]+)?\n", ""},
    {"searchmoves with several lines: a line for each named move",
     "setoption name MultiPV value 3\nposition startpos\ngo depth 2 searchmoves g1f3 b1c3\n",
     "info depth 2 multipv 1 [^\n]* pv (g1f3|b1c3) [^\n]*\ninfo depth 2 multipv 2 [^\n]* pv (g1f3|b1c3) "
     "[^\n]*\nbestmove (g1f3|b1c3)( ponder [a-h1-8]+)?\n",
     ""},
    {"a repeated go reads searchmoves in the position as sent",
     "position startpos\ngo depth 2\ngo depth 2 searchmoves a2a3\n",
     INFO + "+" + BESTMOVE + infoStartingWith("a2a3") + "+bestmove a2a3 ponder [a-h1-8]+\n", ""},
    {"one named move is searched and reported", "position startpos\ngo depth 2 searchmoves a2a3\n",
     infoStartingWith("a2a3") + "+bestmove a2a3 ponder [a-h1-8]+\n", ""},
    {"bad searchmoves: none, illegal, repeated",
     "position startpos\ngo depth 2 searchmoves\nposition startpos\ngo searchmoves zz e2e5 depth 2\n"
     "position startpos\ngo searchmoves e2e4 e2e4 depth 2\n",
     "info string go searchmoves: no moves given; searching every move\n" + INFO + "+" + BESTMOVE +
         "info string go searchmoves: not a legal move here: zz\n"
         "info string go searchmoves: not a legal move here: e2e5\n"
         "info string go searchmoves: no legal move given; searching every move\n" +
         INFO + "+" + BESTMOVE + "info string go searchmoves: named twice, searched once: e2e4\n" +
         infoStartingWith("e2e4") + "+bestmove e2e4 ponder [a-h1-8]+\n",
     ""},
    {"go mate ends by itself once the mate is found", MATE_IN_TWO + "go mate 2\n",
     INFO + "*info depth 3 score mate 2 nodes [0-9]+ nps [0-9]+ time [0-9]+ pv h1d1 c8b8 d1d8\n"
            "bestmove h1d1 ponder c8b8\n",
     ""},
    {"go mate with several lines", "setoption name MultiPV value 2\n" + MATE_IN_TWO + "go mate 2\n",
     "(" + numberedInfo(1) + numberedInfo(2) +
         ")*info depth 3 multipv 1 score mate 2 [^\n]* pv h1d1 c8b8 d1d8\n" + numberedInfo(2) +
         "bestmove h1d1 ponder c8b8\n",
     ""},
    {"a mate longer than asked leaves the search to its other limits", MATE_IN_TWO + "go mate 1 depth 3\n",
     INFO + "+" + BESTMOVE, ""},
    {"bad mate limits",
     MATE_IN_TWO + "go mate 0 depth 2\n" + MATE_IN_TWO + "go mate -3 depth 2\n" + MATE_IN_TWO +
         "go mate x depth 2\n",
     "info string go mate takes 1 or more moves; searching without it\n" + INFO + "+" + BESTMOVE +
         "info string go mate takes 1 or more moves; searching without it\n" + INFO + "+" + BESTMOVE +
         "info string go: a number must follow mate\ninfo string go: unknown limit x\n" + INFO + "+" +
         BESTMOVE,
     ""},
    {"a forced move: at once in play, searched in analysis, at once under a clock in analysis too",
     FORCED + "go depth 3\nsetoption name UCI_AnalyseMode value true\n" + FORCED + "go depth 3\n" + FORCED +
         "go wtime 1000 btime 1000\n",
     "bestmove h1g1\n" + infoStartingWith("h1g1") + "+bestmove h1g1 ponder [a-h1-8]+\nbestmove h1g1\n", ""},
};

TEST(UciProtocol, AnalysisTranscripts) { expectTranscripts(ANALYSIS_TRANSCRIPTS, "uci\n", afterHandshake); }

// The same sessions line by line, each line sent on its own after a pause.
TEST(UciProtocol, AnalysisTranscriptsLineByLine) {
    for (const Transcript& t : ANALYSIS_TRANSCRIPTS) {
        SCOPED_TRACE(t.name);
        EngineDir dir;
        std::unique_ptr<EngineProcess> engine = dir.start();
        std::string input = "uci\n" + t.input;
        for (size_t at = 0, next; at < input.size(); at = next) {
            next = input.find('\n', at) + 1;
            engine->send(input.substr(at, next - at));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // Every search here ends by itself: its last answer is a "bestmove".
        size_t searches = 0;
        for (size_t at = t.input.find("go "); at != std::string::npos; at = t.input.find("go ", at + 1))
            ++searches;
        ASSERT_TRUE(engine->waitForOutput("bestmove", static_cast<int>(searches)));
        engine->send("quit\n");
        EngineRun run = engine->wait();
        std::string out = afterHandshake(run.out);
        EXPECT_TRUE(std::regex_match(out, std::regex(t.out))) << out;
        EXPECT_EQ(run.err, t.err);
    }
}

// Under UCI_AnalyseMode every kind of analysis searches a forced move and reports its line; a search that
// waits for "stop" anyway does so without it too.
TEST(UciProtocol, ForcedMoveIsAnalysedUnderEveryLimit) {
    const struct {
        const char* go;
        const char* then;  // sent once the search has printed a line of depth 3
        bool analyseMode;
    } cases[] = {
        {"go infinite\n", "stop\n", true}, {"go movetime 300\n", "", true},    {"go nodes 20000\n", "", true},
        {"go mate 1\n", "stop\n", true},   {"go infinite\n", "stop\n", false}, {"go\n", "stop\n", false},
        {"go mate 1\n", "stop\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.go);
        SCOPED_TRACE(c.analyseMode);
        EngineDir dir;
        std::unique_ptr<EngineProcess> engine = dir.start();
        engine->send(std::string("uci\nsetoption name UCI_AnalyseMode value ") +
                     (c.analyseMode ? "true" : "false") + "\n" + FORCED + c.go);
        ASSERT_TRUE(engine->waitForOutput("info depth 3 "));
        engine->send(c.then);
        ASSERT_TRUE(engine->waitForOutput("bestmove"));
        engine->send("quit\n");
        std::string out = afterHandshake(engine->wait().out);
        EXPECT_TRUE(
            std::regex_match(out, std::regex(infoStartingWith("h1g1") + "+bestmove h1g1 ponder [a-h1-8]+\n")))
            << out;
    }
}

// The lines of a search of several lines, read back from the output: at every depth the lines are
// numbered 1 to N in order, their scores fall or stay, their first moves differ, and "bestmove" is the
// first move of line 1 of the last depth.
TEST(UciProtocol, SeveralLinesAreBestFirstWithDistinctMoves) {
    const struct {
        const char* position;
        int lines;
        int depth;
    } cases[] = {
        {"position startpos", 4, 4},
        {"position fen r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 0 1", 3, 4},
        {"position fen 2k5/8/1K6/8/8/8/8/7R w - - 0 1", 6, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        EngineDir dir;
        std::unique_ptr<EngineProcess> engine = dir.start();
        engine->send("uci\nsetoption name MultiPV value " + std::to_string(c.lines) + "\n" + c.position +
                     "\ngo depth " + std::to_string(c.depth) + "\n");
        ASSERT_TRUE(engine->waitForOutput("bestmove"));
        engine->send("quit\n");
        std::string out = afterHandshake(engine->wait().out);
        std::regex infoLine(
            "info depth ([0-9]+) multipv ([0-9]+) score (cp|mate) (-?[0-9]+) [^\n]* pv "
            "([a-h1-8qrbn]+)[^\n]*\n");
        int lastDepth = 0;
        int expected = 1;
        long lastScore = 0;
        std::set<std::string> firstMoves;
        std::string bestOfLastDepth;
        for (std::sregex_iterator it(out.begin(), out.end(), infoLine), end; it != end; ++it) {
            int depth = std::stoi((*it)[1]);
            int k = std::stoi((*it)[2]);
            // Mates above every centipawn score, the shorter higher; being mated below every one.
            long n = std::stol((*it)[4]);
            long score = (*it)[3] == "cp" ? n : (n > 0 ? 1000000 - n : -1000000 - n);
            if (depth != lastDepth) {
                EXPECT_EQ(depth, lastDepth + (lastDepth == 0 ? 2 : 1));
                EXPECT_EQ(expected, lastDepth == 0 ? 1 : c.lines + 1);
                lastDepth = depth;
                expected = 1;
                firstMoves.clear();
            }
            EXPECT_EQ(k, expected++);
            if (k > 1) {
                EXPECT_LE(score, lastScore) << it->str();
            }
            lastScore = score;
            EXPECT_TRUE(firstMoves.insert((*it)[5]).second) << it->str();
            if (k == 1) bestOfLastDepth = (*it)[5];
        }
        EXPECT_EQ(lastDepth, c.depth);
        EXPECT_EQ(expected, c.lines + 1);
        EXPECT_NE(out.find("bestmove " + bestOfLastDepth), std::string::npos) << out;
    }
}

// Only a first line "uci" makes a UCI session.
TEST(UciProtocol, OnlyTheFirstLineChoosesUci) {
    EngineDir dir;
    EngineRun xboard = dir.run("protover 1\nuci\nquit\n");
    EXPECT_EQ(xboard.out.substr(xboard.out.size() - 31), "feature time=1 colors=1 done=1\n");
    EXPECT_EQ(xboard.err, "#error: uci\n");
}

// GUIs that find the protocol by trying "xboard" and then "uci" get a UCI session.
TEST(UciProtocol, XboardThenUciStartsUci) {
    EngineDir dir;
    EngineRun run = dir.run("xboard\nuci\nisready\nquit\n");
    EXPECT_EQ(afterHandshake(run.out), "readyok\n");
    EXPECT_EQ(run.err, "");
}

// A book move says so before its bestmove, which a GUI's analysis panel shows; in analysis mode the book
// is never asked and the search shows its lines.
TEST(UciProtocol, BookMovesSaySoAndAnalysisModeSearches) {
    EngineDir dir;
    dir.writeFile("tavrik.boo", "e2e4 e7e5\n");
    std::string goes;
    for (int i = 0; i < 12; ++i) goes += "position startpos\ngo depth 2\n";
    // The book is asked with a chance only, drawn from a seed of the calendar second, so every search of
    // one second draws alike: a second without a book move is tried again in the next.
    std::string out;
    for (int attempt = 0; attempt < 6; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1100));
        out = afterHandshake(dir.run("uci\n" + goes + "quit\n").out);
        if (out.find("book move") != std::string::npos) break;
    }
    EXPECT_NE(out.find("info string book move e2e4\nbestmove e2e4\n"), std::string::npos) << out;
    EXPECT_TRUE(std::regex_match(out, std::regex("((info string book move e2e4\nbestmove e2e4\n)|(" + INFO +
                                                 "+bestmove [a-h1-8]+( ponder [a-h1-8]+)?\n))+")))
        << out;
    EngineDir analysing;
    analysing.writeFile("tavrik.boo", "e2e4 e7e5\n");
    EngineRun analysis = analysing.run("uci\nsetoption name UCI_AnalyseMode value true\n" + goes + "quit\n");
    out = afterHandshake(analysis.out);
    EXPECT_EQ(out.find("book move"), std::string::npos) << out;
    EXPECT_TRUE(std::regex_match(out, std::regex("(" + INFO + "+bestmove [a-h1-8]+( ponder [a-h1-8]+)?\n)+")))
        << out;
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
// The lowest level on a minute's clock: its search stops at its node budget, long before the clock would
// stop it, and it answers with a move.
TEST(UciProtocol, LimitedLevelStopsAtItsNodeBudget) {
    setStrengthLimited(1);
    setStrengthElo(STRENGTH_ELO_MIN);
    const uint64_t budget = strengthNodeBudget();
    setStrengthLimited(0);
    setStrengthElo(STRENGTH_ELO_MAX);
    EngineDir dir;
    std::unique_ptr<EngineProcess> engine = dir.start();
    engine->send(
        "uci\nsetoption name OwnBook value false\nsetoption name UCI_LimitStrength value true\n"
        "setoption name UCI_Elo value " +
        std::to_string(STRENGTH_ELO_MIN) +
        "\nposition startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 g8f6\n"
        "go wtime 60000 btime 60000 winc 600 binc 600\n");
    ASSERT_TRUE(engine->waitForOutput("bestmove"));
    engine->send("quit\n");
    EngineRun run = engine->wait();
    std::string out = afterHandshake(run.out);
    EXPECT_TRUE(std::regex_match(out, std::regex(INFO + "+bestmove [a-h1-8]+( ponder [a-h1-8]+)?\n"))) << out;
    std::smatch last;
    ASSERT_TRUE(
        std::regex_search(out, last, std::regex("nodes ([0-9]+) nps [0-9]+ time [0-9]+ pv[^\n]*\nbestmove")));
    EXPECT_LE(std::stoull(last[1].str()), budget + 4096);  // the clock, and so the limit, is read every 4096
    // The last line shown is the one of the move played.
    std::smatch played;
    ASSERT_TRUE(
        std::regex_search(out, played, std::regex("pv ([a-h1-8qrbn]+)[^\\n]*\\nbestmove ([a-h1-8qrbn]+)")));
    EXPECT_EQ(played[1].str(), played[2].str());
    EXPECT_EQ(run.err, "");
}

TEST(UciProtocol, StopIsreadyAndPonderDuringASearch) {
    const struct {
        const char* name;
        const char* go;
        const char* then;  // sent once the search has printed a line
    } cases[] = {
        {"infinite", "go infinite\n", "isready\nstop\n"},
        {"ponder hit", "go ponder wtime 2000 btime 2000\n", "isready\nponderhit\n"},
        {"ponder miss", "go ponder wtime 2000 btime 2000\n", "isready\nstop\n"},
        {"a mate search without a mate", "go mate 1\n", "isready\nstop\n"},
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
