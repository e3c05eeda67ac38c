// Input during a search: the queue in front of standard input, and both readers through the real binary
// with the input sent all at once and line by line.

#include "driver/input.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/engine_run.h"

namespace {

constexpr const char* MIDDLEGAME = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ - 0 8";

// Standard input replaced by a pipe that holds text and then ends, for the life of the object.
class PipedInput {
public:
    explicit PipedInput(const std::string& text) {
        saved = dup(STDIN_FILENO);
        int ends[2];
        EXPECT_EQ(pipe(ends), 0);
        EXPECT_EQ(write(ends[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
        close(ends[1]);
        dup2(ends[0], STDIN_FILENO);
        close(ends[0]);
        resetInput();
    }
    ~PipedInput() {
        dup2(saved, STDIN_FILENO);
        close(saved);
        resetInput();
    }

private:
    int saved;
};

std::string repeated(const std::string& line, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += line;
    return text;
}

// The lines a search examines stay queued in order unless it consumes them; a new examination starts
// again at the first queued line.
TEST(InputQueue, ExaminedLinesStayInOrderUnlessConsumed) {
    PipedInput input("go\nstop\nisready\nposition startpos\n");
    startInputExamination();
    ASSERT_STREQ(examineInputLine(0), "go");
    ASSERT_STREQ(examineInputLine(0), "stop");
    consumeExaminedLine();
    ASSERT_STREQ(examineInputLine(0), "isready");
    startInputExamination();
    ASSERT_STREQ(examineInputLine(0), "go");
    ASSERT_STREQ(examineInputLine(0), "isready");
    consumeExaminedLine();
    ASSERT_STREQ(examineInputLine(0), "position startpos");
    EXPECT_EQ(examineInputLine(0), nullptr);
    char line[INPUT_LINE_SIZE];
    ASSERT_EQ(readInputLine(line), 1);
    EXPECT_STREQ(line, "go");
    ASSERT_EQ(readInputLine(line), 1);
    EXPECT_STREQ(line, "position startpos");
    EXPECT_EQ(readInputLine(line), 0);
}

// Neither a line longer than the line size nor hundreds of lines ahead of it keep the examination from
// the line behind them; the long line is refused whole, with its error.
TEST(InputQueue, NoLengthOrNumberOfLinesHidesTheNextLine) {
    const struct {
        const char* name;
        int lineSize;
        std::string ahead;
        const char* firstExamined;
    } cases[] = {
        {"300 lines", INPUT_LINE_SIZE, repeated("isready\n", 300), "isready"},
        {"a long line within the UCI size", LONG_LINE_SIZE, std::string(5000, 'x') + "\n", nullptr},
        {"a line beyond the xboard size", INPUT_LINE_SIZE, std::string(5000, 'x') + "\n", "stop"},
        {"many long lines", LONG_LINE_SIZE, repeated(std::string(60000, 'p') + "\n", 40), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The pipe holds at most 64 KB: a writer thread feeds the rest while the queue takes it.
        int saved = dup(STDIN_FILENO);
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        dup2(ends[0], STDIN_FILENO);
        close(ends[0]);
        resetInput();
        setInputLineSize(c.lineSize);
        std::string text = c.ahead + "stop\n";
        std::thread writer([&] {
            size_t done = 0;
            while (done < text.size()) {
                ssize_t n = write(ends[1], text.data() + done, text.size() - done);
                if (n <= 0) break;
                done += static_cast<size_t>(n);
            }
            close(ends[1]);
        });
        startInputExamination();
        const char* line = nullptr;
        int examined = 0;
        std::string first;
        while ((line = examineInputLine(1)) != nullptr && std::strcmp(line, "stop") != 0) {
            if (examined++ == 0) first = line;
        }
        writer.join();
        ASSERT_NE(line, nullptr);
        EXPECT_STREQ(line, "stop");
        if (c.firstExamined != nullptr) {
            EXPECT_EQ(first.empty() ? std::string("stop") : first, c.firstExamined);
        }
        dup2(saved, STDIN_FILENO);
        close(saved);
        resetInput();
    }
}

// An engine fed lines either in one write or one write per line, the latter with a pause between lines so
// that each arrives on its own while the search runs.
void sendLines(EngineProcess& engine, const std::vector<std::string>& lines, bool lineByLine) {
    std::string all;
    for (const std::string& line : lines) {
        if (lineByLine) {
            engine.send(line + "\n");
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        } else {
            all += line + "\n";
        }
    }
    if (!lineByLine) engine.send(all);
}

int countLines(const std::string& out, const std::string& start) {
    int count = 0;
    size_t at = 0;
    while ((at = out.find("\n" + start, at)) != std::string::npos) {
        count++;
        at += 1;
    }
    return count;
}

struct UciCase {
    const char* name;
    std::vector<std::string> lines;  // after "uci"; the input stays open
    int bestmoves;
    int readyoks;
};

// Runs a UCI session with its input open until the answers came, then ends it with "quit"; the output.
std::string runUciSession(const UciCase& c, bool lineByLine) {
    EngineDir dir;
    std::unique_ptr<EngineProcess> engine = dir.start();
    engine->send("uci\n");
    EXPECT_TRUE(engine->waitForOutput("uciok\n"));
    sendLines(*engine, c.lines, lineByLine);
    // A hang is the fault looked for: the safety limit ends the wait, not a timing bound.
    EXPECT_TRUE(engine->waitForOutput("\nbestmove ", c.bestmoves, 30)) << engine->output();
    if (c.readyoks > 0) {
        EXPECT_TRUE(engine->waitForOutput("readyok\n", c.readyoks, 30));
    }
    engine->send("quit\n");
    EngineRun run = engine->wait();
    EXPECT_EQ(countLines(run.out, "bestmove "), c.bestmoves) << run.out;
    EXPECT_EQ(countLines(run.out, "readyok\n"), c.readyoks);
    return run.out;
}

// A "stop" belongs to the search that runs when it is reached in order: never to a search that started
// before a "go" still waiting. No long line and no number of lines keeps it from its search.
TEST(InputDuringSearch, StopReachesTheSearchItBelongsTo) {
    const std::string LONG(2000, 'x');
    const UciCase cases[] = {
        {"a stop after a waiting go infinite",
         {"position startpos", "go movetime 300", "go infinite", "stop"},
         2,
         0},
        {"a stop behind a long line", {"position startpos", "go infinite", LONG, "stop"}, 1, 0},
        {"a stop behind 300 answered lines",
         {"position startpos", "go infinite", repeated("isready\n", 299) + "isready", "stop"},
         1,
         300},
        // "register" waits for the command loop, where it changes nothing: 300 of them fill no queue.
        {"a stop behind 300 waiting lines",
         {"position startpos", "go infinite", repeated("register later\n", 299) + "register later", "stop",
          "isready"},
         1,
         1},
        {"a ponderhit behind a waiting go",
         {"position startpos", "go depth 3", "go ponder wtime 500 btime 500", "ponderhit"},
         2,
         0},
        {"stops for two searches in a row",
         {"position startpos", "go infinite", "stop", "go infinite", "stop"},
         2,
         0},
    };
    for (bool lineByLine : {false, true}) {
        for (const UciCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (lineByLine ? ", line by line" : ", all at once"));
            runUciSession(c, lineByLine);
        }
    }
}

// A line that cannot wait ends a search that would not end by itself, which answers, and is then handled.
TEST(InputDuringSearch, LinesThatCannotWaitEndUnendingSearches) {
    const char* searches[] = {"go infinite", "go ponder wtime 60000 btime 60000", "go depth 99999999", "go"};
    const struct {
        const char* line;
        int searches;
    } lines[] = {
        {"position startpos moves e2e4", 0},
        {"setoption name Hash value 2", 0},
        {"ucinewgame", 0},
        {"go depth 1", 1},
    };
    for (bool lineByLine : {false, true}) {
        for (const char* search : searches) {
            for (const auto& l : lines) {
                UciCase c = {"", {"position startpos", search, l.line, "isready"}, 1 + l.searches, 1};
                SCOPED_TRACE(std::string(search) + ", then " + l.line + (lineByLine ? ", line by line" : ""));
                runUciSession(c, lineByLine);
            }
        }
    }
}

// A search that ends by itself goes on to its end, and the lines wait for it.
TEST(InputDuringSearch, SearchesThatEndByThemselvesGoOn) {
    for (bool lineByLine : {false, true}) {
        SCOPED_TRACE(lineByLine ? "line by line" : "all at once");
        UciCase c = {
            "",
            {"position startpos", "go depth 6", "position startpos moves e2e4", "isready", "go depth 1"},
            2,
            1};
        std::string out = runUciSession(c, lineByLine);
        size_t first = out.find("\nbestmove ");
        EXPECT_NE(out.rfind("\ninfo depth 6 ", first), std::string::npos) << out;
        // The second search ran on the position after e2e4: a black move.
        EXPECT_TRUE(std::regex_search(out.substr(first + 1), std::regex("\nbestmove [a-h][78]"))) << out;
    }
}

// "quit" ends the search and the process at once, wherever it stands in the pending input.
TEST(InputDuringSearch, QuitEndsAtOnceWhereverItStands) {
    const std::vector<std::string> sessions[] = {
        {"uci", "position startpos", "go depth 2 depth 99999999", std::string(2000, 'x'), "quit"},
        {"uci", "position startpos", "go movetime 600000", repeated("isready\n", 299) + "isready", "quit"},
        {"uci", "position startpos", "go movetime 600000", "go infinite", "stop", "quit"},
        {"protover 2", "nopost", "st 600", std::string("setboard ") + MIDDLEGAME, "go", "ping 1", "quit"},
        {"protover 2", "nopost", std::string("setboard ") + MIDDLEGAME, "analyze", "ping 1", "quit"},
        {"xboard", "st 600", std::string("setboard ") + MIDDLEGAME, "go", "quit"},
    };
    for (bool lineByLine : {false, true}) {
        for (const auto& lines : sessions) {
            SCOPED_TRACE(lines[2] + ", " + lines[3] + (lineByLine ? ", line by line" : ""));
            EngineDir dir;
            std::unique_ptr<EngineProcess> engine = dir.start();
            sendLines(*engine, lines, lineByLine);
            EXPECT_TRUE(engine->waitForExit(30));
            EngineRun run = engine->wait();
            EXPECT_EQ(run.status, 0);
            EXPECT_EQ(run.out.find("bestmove"), std::string::npos) << run.out;
            EXPECT_EQ(run.out.find("\nmove "), std::string::npos) << run.out;
        }
    }
}

// Under xboard the commands that leave, change or end the game end the engine's own search without its
// move and are then handled; a "?" behind a waiting "go" moves in that go's search.
TEST(InputDuringSearch, XboardCommandsInterruptTheEnginesOwnSearch) {
    const std::string setUp = std::string("setboard ") + MIDDLEGAME;
    const struct {
        const char* name;
        std::vector<std::string> lines;  // after "protover 2", "nopost", "st 600", the set-up and "go"
        const char* out;                 // a regular expression for what follows the features
    } cases[] = {
        {"force", {"force", "ping 1"}, "pong 1\n"},
        {"new", {"new", "ping 1"}, "pong 1\n"},
        {"setboard", {"setboard 8/8/8/4k3/8/8/4P3/4K3 w - - 0 1", "ping 1"}, "pong 1\n"},
        {"undo", {"undo", "ping 1"}, "pong 1\n"},
        {"remove", {"remove", "ping 1"}, "pong 1\n"},
        {"result", {"result 1-0 {White resigns}", "ping 1"}, "pong 1\n"},
        {"move now", {"?", "ping 1"}, "move [a-h1-8]+\npong 1\n"},
        {"move now for the waiting go", {"force", "go", "?", "ping 1"}, "move [a-h1-8]+\npong 1\n"},
    };
    for (bool lineByLine : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (lineByLine ? ", line by line" : ""));
            EngineDir dir;
            std::unique_ptr<EngineProcess> engine = dir.start();
            engine->send("protover 2\nnopost\nst 600\n" + setUp + "\nping 0\n");
            ASSERT_TRUE(engine->waitForOutput("pong 0\n"));
            std::vector<std::string> lines = {"go"};
            lines.insert(lines.end(), c.lines.begin(), c.lines.end());
            sendLines(*engine, lines, lineByLine);
            EXPECT_TRUE(engine->waitForOutput("pong 1\n", 1, 30));
            engine->send("quit\n");
            EngineRun run = engine->wait();
            std::string out = run.out.substr(run.out.find("pong 0\n") + 7);
            EXPECT_TRUE(std::regex_match(out, std::regex(c.out))) << out;
            EXPECT_EQ(run.err, "");
        }
    }
}

}  // namespace
