// Whole games under a clock through the real binary, against a front end that keeps the clocks from the
// wall time it measures: the engine must never lose on time, and must use a fair part of its clock.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "position/types.h"
#include "tests/support/clock_game.h"

namespace {

// A checking build tests every make and unmake, and the sanitizers slow every node: the engine's clock
// checks then come too far apart for any bound of the optimised build.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool SANITIZED_BUILD = true;
#else
constexpr bool SANITIZED_BUILD = false;
#endif
#elif defined(__SANITIZE_ADDRESS__)
constexpr bool SANITIZED_BUILD = true;
#else
constexpr bool SANITIZED_BUILD = false;
#endif
#ifdef NDEBUG
constexpr bool TIMING_BUILD = !SANITIZED_BUILD;
#else
constexpr bool TIMING_BUILD = false;
#endif

// An engine that thinks less than a fifth of what its clock offered plays far below its strength; a game
// needs some length before that share says anything.
constexpr int64_t SHARE_DIVISOR = 5;
constexpr int32_t SHARE_MIN_MOVES = 40;
// 60 moves take a game of 40 moves per period into its second period. The games of the longer clocks stop
// at 45 moves, which keeps each within about two minutes of wall time.
constexpr int32_t MOVE_LIMIT = 60;
constexpr int32_t LONG_MOVE_LIMIT = 45;

struct ClockGameCase {
    const char* name;
    ClockGameSetup setup;
};

constexpr ClockGameCase CLOCK_GAME_CASES[] = {
    {"XboardForty15s", {ClockProtocol::XBOARD, "40 0:15 0", BLACK, MOVE_LIMIT}},
    {"XboardMinute", {ClockProtocol::XBOARD, "0 1 0", WHITE, MOVE_LIMIT}},
    {"XboardTenSecondsAndTenth", {ClockProtocol::XBOARD, "0 0:10 0.1", BLACK, MOVE_LIMIT}},
    {"XboardTwoMinutesAndSecond", {ClockProtocol::XBOARD, "0 2 1", WHITE, LONG_MOVE_LIMIT}},
    {"XboardFiveMovesIn10s", {ClockProtocol::XBOARD, "5 0:10 0", BLACK, LONG_MOVE_LIMIT}},
    {"UciMinute", {ClockProtocol::UCI, "0 1 0", WHITE, MOVE_LIMIT}},
    {"UciTenSecondsAndTenth", {ClockProtocol::UCI, "0 0:10 0.1", BLACK, MOVE_LIMIT}},
    {"UciForty15s", {ClockProtocol::UCI, "40 0:15 0", WHITE, MOVE_LIMIT}},
};

// Each distinct line of a text once, with its count when it came more than once.
std::string distinctLines(const std::string& text) {
    std::vector<std::pair<std::string, int>> lines;
    size_t start = 0;
    for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        std::string line = text.substr(start, end - start);
        start = end + 1;
        auto seen =
            std::find_if(lines.begin(), lines.end(), [&](const auto& entry) { return entry.first == line; });
        if (seen == lines.end()) {
            lines.emplace_back(line, 1);
        } else {
            seen->second++;
        }
    }
    std::string result;
    for (const auto& entry : lines) {
        result += "    " + entry.first;
        if (entry.second > 1) result += " (" + std::to_string(entry.second) + " times)";
        result += "\n";
    }
    return result;
}

std::string caseName(const ::testing::TestParamInfo<ClockGameCase>& info) { return info.param.name; }

// Test listings show the case by its name rather than by its bytes.
void PrintTo(const ClockGameCase& c, std::ostream* out) { *out << c.name; }

class ClockGame : public ::testing::TestWithParam<ClockGameCase> {};

TEST_P(ClockGame, EngineNeverFlagsAndUsesItsClock) {
    const ClockGameSetup& setup = GetParam().setup;
    if (!TIMING_BUILD) GTEST_SKIP() << "the clock bounds hold for the optimised build";
    if (setup.protocol == ClockProtocol::UCI && !engineSpeaksUci())
        GTEST_SKIP() << "the engine does not answer uci with uciok";
    ClockGameReport report = playClockGame(setup);

    std::printf(
        "[clock game] %s, level %s, engine %s: %d moves, %.1f s used of %.1f s, min clock %.2f s "
        "at move %d (the opponent used %.1f s); %s\n",
        setup.protocol == ClockProtocol::UCI ? "uci" : "xboard", setup.level,
        setup.engineColor == WHITE ? "white" : "black", report.engineMoves, report.usedMillis / 1000.0,
        report.availableMillis / 1000.0, report.minClockMillis / 1000.0, report.minClockMove,
        report.opponentMillis / 1000.0, report.ending.c_str());
    if (report.opponentFlagMove != 0)
        std::printf("[clock game] the opponent's shorter clock fell below zero at its move %d\n",
                    report.opponentFlagMove);
    if (!report.engineErrors.empty())
        std::printf("[clock game] the engine's standard error:\n%s",
                    distinctLines(report.engineErrors).c_str());
    RecordProperty("moves", report.engineMoves);
    RecordProperty("usedMillis", std::to_string(report.usedMillis));
    RecordProperty("availableMillis", std::to_string(report.availableMillis));
    RecordProperty("minClockMillis", std::to_string(report.minClockMillis));
    RecordProperty("ending", report.ending);

    EXPECT_EQ(report.fault, "") << report.transcript;
    EXPECT_EQ(report.flagMove, 0) << report.transcript;
    if (report.engineMoves >= SHARE_MIN_MOVES) {
        EXPECT_GT(report.usedMillis * SHARE_DIVISOR, report.availableMillis) << report.transcript;
    } else {
        std::printf("[clock game] only %d moves: the share of the clock is not checked\n",
                    report.engineMoves);
    }
}

INSTANTIATE_TEST_SUITE_P(ClockGamesSlow, ClockGame, ::testing::ValuesIn(CLOCK_GAME_CASES), caseName);

}  // namespace
