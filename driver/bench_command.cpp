/*
 * Turns the bench's command words into a depth and a list of positions, runs the search over them
 * and prints the node total and speed.
 */
#include "driver/bench_command.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "driver/engine.h"
#include "search/bench.h"
#include "search/clock.h"

static int64_t frozenClock() { return 0; }

// Reads the steady clock itself, not clockSource, so the speed stays real under --frozen-clock.
static double secondsNow() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

int runBenchCommand(int argc, char** argv, const char* usageName) {
    // With the clock frozen every run executes the same code, which the profile-guided build trains on;
    // the node count is the same either way.
    if (argc > 1 && std::strcmp(argv[1], "--frozen-clock") == 0) {
        clockSource = frozenClock;
        // Dropping the flag puts the depth in argv[1] either way.
        argv++;
        argc--;
    }
    int depth = BENCH_DEFAULT_DEPTH;
    if (argc > 1) {
        char* end = nullptr;
        long value = std::strtol(argv[1], &end, 10);
        // Refuses an empty word and trailing text such as "12x"; an overflowing number saturates
        // and fails the range.
        if (end == argv[1] || *end != '\0' || value < 2 || value > 90) {
            std::fprintf(stderr, "usage: %s [--frozen-clock] [depth 2..90] [FEN ...]\n", usageName);
            return 2;
        }
        depth = static_cast<int>(value);
    }
    // Done before the timer starts, so table building does not lower the speed.
    initTables();
    const char* const* fens = benchPositions;
    int count = benchPositionCount;
    if (argc > 2) {
        fens = argv + 2;
        count = argc - 2;
    }
    double start = secondsNow();
    uint64_t nodes = runBench(depth, fens, count, 1);
    double seconds = secondsNow() - start;
    uint64_t rate = seconds > 0 ? static_cast<uint64_t>(static_cast<double>(nodes) / seconds) : 0;
    std::printf("%" PRIu64 " nodes %" PRIu64 " nps\n", nodes, rate);
    return 0;
}
