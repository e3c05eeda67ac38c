// The protocol-2 commands of the xboard reader through the real binary.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <regex>
#include <string>
#include <thread>

#include "tests/support/engine_run.h"
#include "tests/support/transcript.h"

namespace {

// Searched for as plain text, not as a pattern. The first match marks where the start-up output
// ends, and afterStartUp returns what follows its last newline.
const std::string START_FEATURES = "feature setboard=1\nfeature done=1\n";
// White mates with e1e8 once Black has moved; Black has quiet moves only.
const std::string MATE_IN_ONE = "setboard 6k1/p4ppp/8/8/8/8/5PPP/4R1K1 b - - 0 1\n";

// What the engine printed after the answer to "protover 2".
std::string afterFeatures(const std::string& out) {
    size_t at = out.find(PROTOCOL_2_FEATURES);
    // If the features are missing, the marker goes in front of the whole output. No transcript
    // expects that marker, so the test fails and its message still shows what the engine printed.
    return at == std::string::npos ? "(no protocol-2 features)\n" + out
                                   : out.substr(at + PROTOCOL_2_FEATURES.size());
}

// The counterpart of afterFeatures for sessions that do not send "protover 2". If the feature
// lines are missing, the marker replaces the output instead of preceding it.
std::string afterStartUp(const std::string& out) {
    size_t at = out.find(START_FEATURES);
    return at == std::string::npos ? "(no feature lines)" : out.substr(at + START_FEATURES.size());
}

// The fields are name, input, expected output and expected errors. The output is a regular
// expression, so literal braces and parentheses are escaped; the errors are plain text. Repeat
// counts stand for refused lines: {5} covers UCI_Elo with 1199, 1881, strong, an empty value and
// no value, and {2} covers UCI_LimitStrength with 2 and true. The closing "ping" shows that the
// engine got through all the lines before it.
const Transcript TRANSCRIPTS[] = {
    {"ping answers in order", "ping 1\nping -7\n", "pong 1\npong -7\n", ""},
    {"commands that change nothing visible are silent",
     "xboard\naccepted ping\nrejected usermove\ncomputer\nname Some One\nrating 2000 1800\nics "
     "-\nrandom\ndraw\n"
     "cores 2\nmemory 64\negtpath syzygy /x\nresult 1-0 {White "
     "mates}\npost\nnopost\nhard\neasy\n"
     "otim 100\nlevel 40 5 0\nlevel 0 0:30 0.5\nlevel 5 1.5 2\nsd 3\nsd 999999999\ntime -5\n?\nremove\n"
     "playother\nforce\nping 2\n",
     "pong 2\n", ""},
    {"options and memory: sound values are silent, the rest say why",
     "option OwnBook=0\noption Move Overhead=100\noption Clear Hash\nmemory 1\nmemory 32\noption Foo=3\n"
     "option OwnBook=x\noption Move Overhead=99999\noption Hash=16\noption\nmemory 0\nmemory 99999999\n"
     "memory x\nping 9\n",
     "# option: no such option: Foo\n# option: OwnBook needs the value 0 or 1; unchanged\n"
     "# option: Move Overhead needs a value from 0 to 5000 \\(milliseconds\\); unchanged\n"
     "# option: no such option: Hash\n# option: no such option: \\(none\\)\n"
     "(# memory needs a value from 1 to [0-9]+ \\(megabytes\\); unchanged\n){3}pong 9\n",
     ""},
    {"strength options: values in range are silent, the rest say why",
     "option UCI_LimitStrength=1\noption UCI_Elo=1500\noption UCI_Elo=1199\noption UCI_Elo=1881\n"
     "option UCI_Elo=strong\noption UCI_Elo=\noption UCI_Elo\noption UCI_LimitStrength=2\n"
     "option UCI_LimitStrength=true\nping 7\n",
     "(# option: UCI_Elo needs a value from 1200 to 1880; unchanged\n){5}"
     "(# option: UCI_LimitStrength needs the value 0 or 1; unchanged\n){2}pong 7\n",
     ""},
    {"bad arguments are refused with the whole line",
     "level\nlevel x 5 0\nlevel -1 5 0\nlevel 40 99999999999 0\nlevel 40 5\nlevel 40 5 0 1\nlevel 0 0 0\n"
     "sd -1\nsd 0\nsd x\nping\nping x\notim x\notim\nexit\n.\nusermove\nping 3\n",
     "pong 3\n",
     "#error: level\n#error: level x 5 0\n#error: level -1 5 0\n#error: level 40 99999999999 0\n"
     "#error: level 40 5\n#error: level 40 5 0 1\n#error: level 0 0 0\n#error: sd -1\n#error: sd 0\n"
     "#error: sd x\n#error: ping\n#error: ping x\n#error: otim x\n#error: otim\n#error: exit\n#error: .\n"
     "#error: usermove\n"},
    {"illegal moves in the protocol's words, unknown tokens as errors",
     "usermove zz\nusermove e2e5\ne7e5\nxyzzy\nping 4\n",
     "Illegal move: zz\nIllegal move: e2e5\nIllegal move: e7e5\npong 4\n", "#error: xyzzy\n"},
    {"a mating move ends with the result", MATE_IN_ONE + "nopost\nusermove a7a6\nping 5\n",
     "move e1e8\n1-0 \\{White mates\\}\npong 5\n", ""},
    {"new leaves force mode", "force\nnew\nnopost\n" + MATE_IN_ONE + "a7a6\nping 6\n",
     "move e1e8\n1-0 \\{White mates\\}\npong 6\n", ""},
    {"analysis prints no move; stat01 on a dot",
     "setboard r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ - 0 8\nnopost\nanalyze\n.\n"
     "usermove a2a3\nundo\nnew\nsetboard 8/8/8/4k3/8/8/4P3/4K3 w - -\nanalyze\nexit\nping 7\n",
     "stat01: [0-9]+ [0-9]+ [0-9]+ [0-9]+ [0-9]+ [a-h][1-8][a-h][1-8]\npong 7\n", ""},
    {"analysis shows thinking lines with the node count, and a mate as 100000 + moves",
     "setboard 6k1/p4ppp/8/8/8/8/5PPP/4R1K1 w - - 0 1\npost\nanalyze\nexit\nping 8\n",
     "( ?[0-9]+ +[-0-9]+ +[0-9]+ +[0-9]+ [a-h1-8 ]+\n)* ?[0-9]+ 100001 +[0-9]+ +[0-9]+ e1e8 \npong 8\n", ""},
};

TEST(XboardProtocol, TranscriptsOfProtocolTwoCommands) {
    expectTranscripts(TRANSCRIPTS, "protover 2\n", afterFeatures);
}

// White mates with h5f7 at once; every other move leaves the game going.
const std::string SCHOLARS_MATE =
    "setboard r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 0 1\n";
// Four numbers (depth, score, time, nodes) and then the moves; a minus sign is accepted on the
// score alone. The outer parentheses let a caller append "*", "+" or "{2}" to repeat whole lines.
const std::string THINKING = "( ?[0-9]+ +-?[0-9]+ +[0-9]+ +[0-9]+ [a-h1-8qrbn ]+\n)";
// A thinking line whose moves start with one of moves.
std::string thinkingStartingWith(const std::string& moves) {
    // The argument is inserted as a pattern, so "(?!h5f7)[a-h1-8]+" accepts any first move except
    // h5f7: the lookahead rejects it without consuming text. A space must follow the first move,
    // even when it is the last one on the line: "h1g1 \n" matches, "h1g1\n" does not.
    return "( ?[0-9]+ +-?[0-9]+ +[0-9]+ +[0-9]+ " + moves + " [a-h1-8qrbn ]*\n)";
}

// Several lines, the root moves of "exclude" and "include" in play and in analysis, and a forced move. The
// searches in play stay below the node count at which the engine first looks at its input, so the "quit"
// behind them waits for their moves.
const Transcript ANALYSIS_TRANSCRIPTS[] = {
    {"an excluded move is not played", "force\n" + SCHOLARS_MATE + "exclude h5f7\nsd 2\nnopost\ngo\nping 1\n",
     "move (?!h5f7)[a-h1-8]+\npong 1\n", ""},
    {"exclude all, then include: only the included moves",
     "force\n" + SCHOLARS_MATE +
         "exclude all\ninclude g1f3\ninclude b1c3\nexclude b1c3\nsd 3\nnopost\ngo\nping 2\n",
     "move g1f3\npong 2\n", ""},
    {"with every move excluded the engine says so and plays the best of them all",
     "force\n" + SCHOLARS_MATE + "exclude h5f7\nexclude all\nsd 3\nnopost\ngo\nping 3\n",
     "# every move is excluded; searching them all\nmove h5f7\n1-0 \\{White mates\\}\npong 3\n", ""},
    {"include all brings every move back",
     "force\n" + SCHOLARS_MATE + "exclude h5f7\ninclude all\nsd 3\nnopost\ngo\nping 4\n",
     "move h5f7\n1-0 \\{White mates\\}\npong 4\n", ""},
    {"a new position searches every move again",
     "force\n" + SCHOLARS_MATE + "exclude h5f7\nusermove b1c3\nundo\nsd 3\nnopost\ngo\nforce\n" +
         SCHOLARS_MATE + "exclude h5f7\n" + SCHOLARS_MATE + "go\nping 5\n",
     "move h5f7\n1-0 \\{White mates\\}\nmove h5f7\n1-0 \\{White mates\\}\npong 5\n", ""},
    {"bad exclude and include lines say why and change nothing",
     "force\n" + SCHOLARS_MATE +
         "exclude zz\nexclude\ninclude e2e5\nexclude e7e5\nsd 3\nnopost\ngo\nping 6\n",
     "# exclude: not a legal move here: zz\n# exclude needs a move or all\n"
     "# include: not a legal move here: e2e5\n# exclude: not a legal move here: e7e5\n"
     "move h5f7\n1-0 \\{White mates\\}\npong 6\n",
     ""},
    {"exclude restarts an analysis without the move",
     SCHOLARS_MATE + "post\nanalyze\nexclude h5f7\nexit\nping 7\n",
     THINKING + "*" + thinkingStartingWith("(?!h5f7)[a-h1-8]+") + "+pong 7\n", ""},
    {"several lines: one thinking line for each at every depth, the best first",
     "force\n" + SCHOLARS_MATE + "option MultiPV=3\nsd 2\npost\ngo\nping 9\n",
     " 2 100001 +[0-9]+ +[0-9]+ h5f7 \n( 2 +-?[0-9]+ +[0-9]+ +[0-9]+ (?!h5f7)[a-h1-8qrbn ]+\n){2}move h5f7\n"
     "1-0 \\{White mates\\}\npong 9\n",
     ""},
    {"several lines with an excluded move, in analysis",
     SCHOLARS_MATE + "option MultiPV=2\nexclude h5f7\npost\nanalyze\nexit\nping 10\n",
     "(" + thinkingStartingWith("(?!h5f7)[a-h1-8]+") + "{2})+pong 10\n", ""},
    {"a forced move is analysed with its score and line, and played at once",
     "setboard k7/8/8/8/8/8/1r6/7K w - - 0 1\npost\nanalyze\nexit\nping 8\nnopost\ngo\nping 9\n",
     thinkingStartingWith("h1g1") + "+pong 8\nmove h1g1\npong 9\n", ""},
};

// How many thinking lines an analysis prints depends on timing, so the patterns leave that number
// open. In the restart case, THINKING with "*" takes whatever came before the "exclude", and at
// least one line without h5f7 must follow it.
TEST(XboardProtocol, AnalysisTranscripts) {
    expectTranscripts(ANALYSIS_TRANSCRIPTS, "protover 2\n", afterFeatures);
}

// The same sessions line by line, each line sent on its own after a pause; each ends with a "ping".
TEST(XboardProtocol, AnalysisTranscriptsLineByLine) {
    for (const Transcript& t : ANALYSIS_TRANSCRIPTS) {
        SCOPED_TRACE(t.name);
        // Each transcript gets its own directory and process, so no options or excluded moves
        // carry over. The directory is declared first and so is destroyed after the engine handle.
        EngineDir dir;
        std::unique_ptr<EngineProcess> engine = dir.start();
        std::string input = "protover 2\n" + t.input;
        // Each step sends one line with its newline: for "protover 2\n" the newline is at 10, next
        // becomes 11, and characters 0 to 10 go out. Every input must end in a newline; otherwise
        // npos + 1 wraps to 0 and the loop starts again at the first line.
        for (size_t at = 0, next; at < input.size(); at = next) {
            next = input.find('\n', at) + 1;
            engine->send(input.substr(at, next - at));
            // The pause gives the engine time to act on a line before the next one arrives, so
            // that "exclude" or "exit" can reach an analysis already under way.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // The last "ping" is the one to wait for, as a transcript may hold several: the
        // forced-move session sends 8 and then 9.
        size_t ping = t.input.rfind("ping ");
        ASSERT_NE(ping, std::string::npos);
        // Skips the five characters of "ping " and reads up to the newline: for "ping 10\n" the
        // length is 7 - 5 = 2, giving "10". Waiting for this pong before sending "quit" keeps the
        // quit from cutting a search or analysis short.
        ASSERT_TRUE(
            engine->waitForOutput("pong " + t.input.substr(ping + 5, t.input.find('\n', ping) - ping - 5)));
        engine->send("quit\n");
        EngineRun run = engine->wait();
        std::string out = afterFeatures(run.out);
        // regex_match has to cover the whole text, so one surplus line of output fails the test.
        // The errors are compared exactly.
        EXPECT_TRUE(std::regex_match(out, std::regex(t.out))) << out;
        EXPECT_EQ(run.err, t.err);
    }
}

// Without "protover 2" the protocol-2 commands are unknown and the original meanings stay.
TEST(XboardProtocol, SessionsWithoutProtoverKeepTheOriginalCommands) {
    EngineDir dir;
    EngineRun run = dir.run("ping 1\nlevel 40 5 0\nanalyze\nusermove e2e4\nforce\nnew\n" + MATE_IN_ONE +
                            "a7a6\nprotover 1\nquit\n");
    // The one line expected is the answer to "protover 1". The a7a6 brings no "move e1e8" here,
    // although nearly the same session does in "new leaves force mode": without protocol 2, force
    // mode outlasts "new".
    EXPECT_EQ(afterStartUp(run.out), "feature time=1 colors=1 done=1\n");
    EXPECT_EQ(run.err, "#error: ping\n#error: level\n#error: analyze\n#error: usermove\n");
}

// A session that opens with "xboard" is a front end's even without "protover": "xboard" is silent, the
// protocol-2 commands work, and thinking lines come only after "post".
const Transcript FRONT_END_TRANSCRIPTS[] = {
    {"GNOME Chess at its easy level", "random\neasy\nsd 1\ne2e4\n", "move [a-h][78][a-h][1-8]\n", ""},
    {"Knights", "depth 8\nsd 3\nmemory 32\nlevel 40 0 0\ne2e4\n", "move [a-h][78][a-h][1-8]\n",
     "#error: depth\n#error: level 40 0 0\n"},
    {"thinking after post", "post\nsd 3\nping 1\ne2e4\n",
     "pong 1\n( ?[0-9]+ +[-0-9]+ +[0-9]+ +[0-9]+ [a-h1-8 ]+\n)+move [a-h][78][a-h][1-8]\n", ""},
};

// The answer to "protover 2" is absent from these sessions, so the output is cut with
// afterStartUp. The expected moves start on rank 7 or 8 because Black is making its first move.
TEST(XboardProtocol, FrontEndsThatNeverSendProtover) {
    expectTranscripts(FRONT_END_TRANSCRIPTS, "xboard\n", afterStartUp);
}

// "?" during a search plays the best move found so far at once; "st" is the most a move may take.
TEST(XboardProtocol, MoveNowAndTheHardLimitOfSt) {
#if !defined(NDEBUG) || defined(__SANITIZE_ADDRESS__)
    // The skip returns from the test body at once, so in a debug or AddressSanitizer build the
    // code below is compiled but not run.
    GTEST_SKIP() << "timing bounds hold for the optimised build";
#endif
    const char* middlegame = "setboard r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ - 0 8\n";
    // Under "st 60" a move within 2 seconds shows that "?" ended the search. In the second case
    // both clocks hold 100000 centiseconds, or 1000 seconds, so "st 1" is the tight limit, with
    // 0.1 second allowed on top.
    const struct {
        const char* name;
        std::string setUp;
        std::string after;  // sent right after "go"
        double seconds;
    } cases[] = {
        {"move now", std::string(middlegame) + "st 60\n", "?\n", 2.0},
        {"st 1", std::string(middlegame) + "st 1\ntime 100000\notim 100000\n", "", 1.1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EngineDir dir;
        std::unique_ptr<EngineProcess> engine = dir.start();
        engine->send("protover 2\nnopost\n" + c.setUp + "ping 1\n");
        // Waiting for the pong before reading the clock keeps process start and position set-up
        // out of the measured time.
        ASSERT_TRUE(engine->waitForOutput("pong 1\n"));
        auto start = std::chrono::steady_clock::now();
        engine->send("go\n" + c.after);
        // The leading newline ties the match to the start of a line; here it is the one that ends
        // "pong 1".
        ASSERT_TRUE(engine->waitForOutput("\nmove "));
        std::chrono::duration<double> taken = std::chrono::steady_clock::now() - start;
        EXPECT_LT(taken.count(), c.seconds);
        engine->send("quit\n");
        EngineRun run = engine->wait();
        EXPECT_EQ(run.err, "");
    }
}

// The searches whose thinking lines stand between the first and the second move line: a new search
// starts again from a shallower depth.
int searchesBetweenMoves(const std::string& out) {
    // Needs two move lines in the output; the caller waits for both. The second lookup starts one
    // character further on, or it would find the first move again.
    size_t first = out.find("\nmove ");
    size_t second = out.find("\nmove ", first + 1);
    std::string between = out.substr(first + 1, second - first);
    // The pattern starts with a newline but stops before the moves, leaving the newline at the end
    // of the line for the next match. If it consumed that one too, every other line of a run would
    // be missed.
    std::regex thinking("\n *([0-9]+) +[-0-9]+ +[0-9]+ +[0-9]+ ");
    int searches = 0;
    // Starts above any depth expected, so the first thinking line counts as a search. Depths 2, 3,
    // 4, 2, 3 give 2: one for 2 < 1000 and one for 2 < 4. Repeated lines at the same depth add
    // nothing.
    int lastDepth = 1000;
    for (std::sregex_iterator it(between.begin(), between.end(), thinking), end; it != end; ++it) {
        int depth = std::stoi((*it)[1]);
        if (depth < lastDepth) searches++;
        lastDepth = depth;
    }
    return searches;
}

int countOf(const std::string& text, const std::string& part) {
    int count = 0;
    // Resumes behind each match, so overlapping matches are not counted. The part must not be
    // empty: the position would then stay where it is and the loop would not end.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        count++;
    return count;
}

// The second word of the last thinking line before the move: the reply the engine expects.
std::string expectedReply(const std::string& out) {
    // The newline found here also ends the thinking line, so the backward search starts one
    // character earlier to find the newline in front of that line. From "\n 9 35 99 12345 a2a3
    // a7a6 \nmove a2a3\n" the result is "a7a6".
    size_t move = out.find("\nmove ");
    size_t lineStart = out.rfind("\n", move - 1);
    std::smatch match;
    std::string line = out.substr(lineStart + 1, move - lineStart - 1);
    // A last line that is no thinking line, or that holds a single move, gives an empty string,
    // which the caller treats as a failure.
    if (!std::regex_search(line, match,
                           std::regex("^ *[0-9]+ +[-0-9]+ +[0-9]+ +[0-9]+ [a-h1-8qn]+ ([a-h1-8qn]+)")))
        return "";
    return match[1];
}

std::string firstMove(const std::string& out) {
    size_t at = out.find("\nmove ");
    // The 6 is the length of "\nmove ". For "\nmove a2a3\n" the closing newline is at 10, so 10 -
    // 0 - 6 = 4 characters are taken.
    return at == std::string::npos ? "" : out.substr(at + 6, out.find('\n', at + 1) - at - 6);
}

// With "hard" the engine thinks on the reply it expects: the expected reply carries that search on as the
// search of its next move, another reply starts a new search.
TEST(XboardProtocol, PonderingHitCarriesOnAndMissSearchesAgain) {
    for (int hit = 0; hit < 2; ++hit) {
        SCOPED_TRACE(hit ? "hit" : "miss");
        EngineDir dir;
        std::unique_ptr<EngineProcess> engine = dir.start();
        // "hard" turns thinking on the opponent's time on, and "post" is needed because the test
        // reads both the expected reply and the number of searches from the thinking lines.
        engine->send(
            "protover 2\nhard\npost\nst 1\n"
            "setboard r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ - 0 8\ngo\n");
        ASSERT_TRUE(engine->waitForOutput("\nmove "));
        std::string reply = expectedReply(engine->output());
        ASSERT_NE(reply, "") << engine->output();
        // By now the output may already hold lines of the ponder search, so depth-2 lines are
        // counted up to the first move alone. Counting them all could make the wait below ask for
        // one line more than the engine will print.
        std::string soFar = engine->output();
        int before = countOf(soFar.substr(0, soFar.find("\nmove ")), "\n 2 ");
        ASSERT_TRUE(engine->waitForOutput("\n 2 ", before + 1));  // the ponder search has begun
        // The miss needs a legal move that differs from the expected reply. Black has pawns on a7
        // and h7 in this position, so one of the two pushes serves whichever reply was expected.
        std::string other = reply == "a7a6" ? "h7h6" : "a7a6";
        engine->send("usermove " + (hit ? reply : other) + "\n");
        ASSERT_TRUE(engine->waitForOutput("\nmove ", 2));
        // "easy" ends the pondering that follows the second move, and the pong confirms that the
        // engine has handled it before "quit" goes out.
        engine->send("easy\nping 9\n");
        ASSERT_TRUE(engine->waitForOutput("pong 9\n"));
        engine->send("quit\n");
        EngineRun run = engine->wait();
        // On a hit the depths keep climbing from the ponder search into the next move, which
        // counts as one search. On a miss they drop back once, which makes two.
        EXPECT_EQ(searchesBetweenMoves(run.out), hit ? 1 : 2) << run.out;
        // The hint must come directly after the first move and name the same reply as the thinking
        // line before that move.
        EXPECT_NE(run.out.find("\nmove " + firstMove(run.out) + "\nHint: " + reply + "\n"), std::string::npos)
            << run.out;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.status, 0);
    }
}

}  // namespace
