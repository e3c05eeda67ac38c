// Arbitrary input lines to the command loop: every command, move and set-up the protocol allows, with
// searches kept short by a clock that races ahead (the fuzz build reads it every 64 nodes and keeps
// small transposition tables, so a search costs little more than the command that started it).
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "book/store.h"
#include "driver/engine.h"
#include "driver/input.h"
#include "driver/uci.h"
#include "driver/xboard.h"
#include "position/position.h"
#include "position/setup.h"
#include "position/tables.h"
#include "search/clock.h"

static int64_t fakeSeconds = 0;
static char dataDir[64];

// Each reading is far beyond any budget the commands can set: a search stops at its first clock test.
static int64_t racingClock() { return fakeSeconds += 10000000; }
// The steady clock stands still: whether a search stops by the limit "time" sets then depends on the
// input alone, never on how fast the machine runs.
static int64_t frozenSteadyClock() { return 0; }

static void removeDataDir() {
    std::remove(logFileName);
    rmdir(dataDir);
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    initTables();
    setupStartPosition();
    // The data files lie in a directory of this run's own: the learning and resignation rules append
    // their log lines there, and nothing outside it is touched.
    std::snprintf(dataDir, sizeof dataDir, "/tmp/tavrik-fuzz-XXXXXX");
    if (mkdtemp(dataDir) == nullptr) return 1;
    char invocation[96];
    std::snprintf(invocation, sizeof invocation, "%s/tavrik", dataDir);
    buildFileNames(invocation);
    std::atexit(removeDataDir);
    clockSource = racingClock;
    steadyClockSource = frozenSteadyClock;
    if (std::freopen("/dev/null", "w", stdout) == nullptr) return 1;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    setupStartPosition();
    forceMode = 0;
    resetXboard();
    resetUci();
    char line[INPUT_LINE_SIZE];
    size_t i = 0;
    while (i < size) {
        // As one read of the engine takes it: up to a newline, at most 1023 characters.
        size_t n = 0;
        while (i < size && n < sizeof line - 1) {
            char c = static_cast<char>(data[i++]);
            line[n++] = c;
            if (c == '\n') break;
        }
        line[n] = '\0';
        if (!handleCommandLine(line)) break;
    }
    if (!positionIsConsistent() || searchPly != 0) std::abort();
    // The fuzzer counts allocations per input: what the input's searches stored is given back.
    storeClear();
    return 0;
}
