// Arbitrary input lines to the command loop: every command, move and set-up both protocols allow, with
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
#include "driver/protocol.h"
#include "driver/uci.h"
#include "driver/xboard.h"
#include "position/position.h"
#include "position/setup.h"
#include "position/tables.h"
#include "search/clock.h"

static int64_t fakeSeconds = 0;
static int64_t fakeMillis = 0;
static char dataDir[64];
constexpr size_t MAX_INPUT = 60000;  // below a pipe's capacity

// Each reading is far beyond any budget the commands can set: a search stops at its first clock test.
static int64_t racingClock() { return fakeSeconds += 10000000; }
// The steady clock races too, by a fixed step: whether a search stops by a limit then depends on the input
// alone, never on how fast the machine runs.
static int64_t racingSteadyClock() { return fakeMillis += 100000000; }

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
    steadyClockSource = racingSteadyClock;
    if (std::freopen("/dev/null", "w", stdout) == nullptr) return 1;
    return 0;
}

// The input arrives on standard input through a pipe, as a front end's would: the whole reader runs, with
// the lines a search takes while it runs, and the end of the input ends analysis and pondering.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > MAX_INPUT) return 0;  // the pipe must take it all before the engine reads
    int ends[2];
    if (pipe(ends) != 0) std::abort();
    if (size > 0 && write(ends[1], data, size) != static_cast<ssize_t>(size)) std::abort();
    close(ends[1]);
    dup2(ends[0], STDIN_FILENO);
    close(ends[0]);
    setupStartPosition();
    forceMode = 0;
    resetInput();
    resetXboard();
    resetUci();
    runCommandLoop();
    searchHook = nullptr;
    if (!positionIsConsistent() || searchPly != 0) std::abort();
    // The fuzzer counts allocations per input: what the input's searches stored is given back.
    storeClear();
    return 0;
}
