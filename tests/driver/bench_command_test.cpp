// "tavrik bench": the bench run by the engine binary itself, for test frameworks that run "ENGINE bench".

#include "driver/bench_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "search/bench.h"
#include "tests/bench_signature.h"
#include "tests/support/engine_run.h"

namespace {

namespace fs = std::filesystem;

constexpr int SAFETY_SECONDS = 120;

// Every file of the directory with its content, but for the harness's own (their names begin with a dot).
std::map<std::string, std::string> snapshot(const std::string& dir) {
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        if (entry.path().filename().string()[0] == '.') continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream content;
        content << in.rdbuf();
        files[entry.path().filename().string()] = content.str();
    }
    return files;
}

// A directory as a game leaves it: the book, a learn file, a log and a games file beside the binary.
void writeDataFiles(const EngineDir& dir) {
    dir.writeFile("tavrik.boo", "e2e4 e7e5\nd2d4 d7d5\n");
    dir.writeFile("tavrik.lrn", std::string("not a learn file the bench may rewrite\n"));
    dir.writeFile("tavrik.log", "a log line\n");
    dir.writeFile("tavrik_games.pgn", "1. e4 e5 *\n");
}

// The bench's output with the speed taken out of its last line.
std::string withoutSpeed(std::string out) {
    const size_t nps = out.rfind(" nodes ");
    if (nps != std::string::npos) out.erase(nps + 7, out.find(" nps", nps) - nps - 7);
    return out;
}

}  // namespace

// The engine prints what the bench prints, one line per position and the node total last, and exits
// without reading its input (left open here) and without writing or reading any data file.
TEST(BenchCommand, PrintsTheBenchAndTouchesNoDataFile) {
    EngineDir dir;
    writeDataFiles(dir);
    const std::map<std::string, std::string> before = snapshot(dir.path());
    EngineOptions options;
    options.arguments = {"bench", std::to_string(BENCH_QUICK_DEPTH)};
    std::unique_ptr<EngineProcess> engine = dir.start(options);
    ASSERT_TRUE(engine->waitForExit(SAFETY_SECONDS)) << "the bench waited for its input";
    EngineRun run = engine->wait();
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    const size_t lastLine = run.out.rfind('\n', run.out.size() - 2) + 1;
    EXPECT_EQ(withoutSpeed(run.out.substr(lastLine)),
              std::to_string(BENCH_QUICK_SIGNATURE) + " nodes  nps\n");
    EXPECT_EQ(run.out.find("#"), std::string::npos) << "the engine started up: " << run.out;
    int lines = 0;
    for (char c : run.out) lines += c == '\n';
    EXPECT_EQ(lines, benchPositionCount + 1);
    EXPECT_EQ(snapshot(dir.path()), before);
}

// tavrik-bench prints the same, its speed aside; both take the same words.
TEST(BenchCommand, PrintsWhatTheBenchProgramPrints) {
    EngineDir dir;
    const fs::path benchProgram = fs::path(TAVRIK_BINARY).parent_path() / "tavrik-bench";
    const std::vector<std::string> words = {"3", "8/8/4k3/8/3r4/8/2Q5/4K3 w - -",
                                            "4k3/8/8/8/8/8/8/R3K2R w KQ -"};
    EngineOptions engineOptions;
    engineOptions.arguments = {"bench"};
    engineOptions.arguments.insert(engineOptions.arguments.end(), words.begin(), words.end());
    EngineOptions programOptions;
    programOptions.binary = benchProgram.string();
    programOptions.arguments = words;
    const EngineRun engine = dir.run("", engineOptions);
    const EngineRun program = dir.run("", programOptions);
    EXPECT_EQ(engine.status, 0);
    EXPECT_EQ(program.status, 0);
    EXPECT_EQ(withoutSpeed(engine.out), withoutSpeed(program.out));
    EXPECT_NE(engine.out.find("\ndepth 3 score "), std::string::npos) << engine.out;
}

// Words the bench does not take end it with status 2 and the usage, before anything runs.
TEST(BenchCommand, BadWordsGiveTheUsage) {
    for (const char* word : {"x", "1", "91", "7x"}) {
        SCOPED_TRACE(word);
        EngineDir dir;
        writeDataFiles(dir);
        const std::map<std::string, std::string> before = snapshot(dir.path());
        EngineOptions options;
        options.arguments = {"bench", word};
        const EngineRun run = dir.run("quit\n", options);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "usage: tavrik bench [--frozen-clock] [depth 2..90] [FEN ...]\n");
        EXPECT_EQ(snapshot(dir.path()), before);
    }
}
