// The perft program: which moves it counts, and what --divide lists.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/engine_run.h"

namespace {

constexpr const char* PROMOTION_RACE = "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1";

EngineRun runPerft(const EngineDir& dir, const std::vector<std::string>& words) {
    EngineOptions options;
    options.binary = (std::filesystem::path(TAVRIK_BINARY).parent_path() / "tavrik-perft").string();
    options.arguments = words;
    return dir.run("", options);
}

}  // namespace

// It counts every legal move, as published tables do, unless --engine-moves asks for the engine's own
// list (queen and knight promotions); each counter (with the table, --plain, --divide) gives the same.
TEST(PerftTool, CountsAllMovesOrTheEngineMoves) {
    const struct {
        std::vector<std::string> words;
        const char* total;
    } CASES[] = {
        {{PROMOTION_RACE, "2"}, "496\n"},
        {{PROMOTION_RACE, "2", "--plain"}, "496\n"},
        {{PROMOTION_RACE, "3", "--engine-moves"}, "4743\n"},
        {{"--engine-moves", PROMOTION_RACE, "2", "--plain"}, "285\n"},
        {{PROMOTION_RACE, "0"}, "1\n"},
    };
    EngineDir dir;
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.words[0] + " " + c.words[1]);
        const EngineRun run = runPerft(dir, c.words);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, c.total);
    }
}

// --divide lists every root move with its count and the total last; the rook and bishop promotions follow
// the queen's, and --engine-moves leaves them out.
TEST(PerftTool, DivideListsTheUnderPromotions) {
    EngineDir dir;
    const EngineRun all = runPerft(dir, {"8/5k2/8/8/8/8/1p6/4K3 b - - 0 1", "1", "--divide"});
    EXPECT_EQ(all.status, 0);
    EXPECT_EQ(all.out,
              "f7e8 1\nf7f8 1\nf7g8 1\nf7e7 1\nf7g7 1\nf7e6 1\nf7f6 1\nf7g6 1\nb2b1q 1\nb2b1r 1\nb2b1b 1\n"
              "b2b1n 1\n12\n");
    const EngineRun engine =
        runPerft(dir, {"8/5k2/8/8/8/8/1p6/4K3 b - - 0 1", "1", "--divide", "--engine-moves"});
    EXPECT_EQ(engine.out,
              "f7e8 1\nf7f8 1\nf7g8 1\nf7e7 1\nf7g7 1\nf7e6 1\nf7f6 1\nf7g6 1\nb2b1q 1\nb2b1n 1\n10\n");
}
