// Arbitrary input lines to the command loop: every command, move and set-up the protocol allows, with
// searches kept short by a clock that races ahead.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "book/store.h"
#include "driver/engine.h"
#include "position/position.h"
#include "position/setup.h"
#include "position/tables.h"
#include "search/clock.h"

static int64_t fakeSeconds = 0;

// Each reading is far beyond any budget the commands can set: a search stops at its first clock test.
static int64_t racingClock() { return fakeSeconds += 10000000; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    initTables();
    setupStartPosition();
    // The data files lie in a directory that does not exist: the log lines the rules write are skipped.
    char invocation[96];
    std::snprintf(invocation, sizeof invocation, "/tmp/tavrik-fuzz-none-%d/tavrik",
                  static_cast<int>(getpid()));
    buildFileNames(invocation);
    clockSource = racingClock;
    if (std::freopen("/dev/null", "w", stdout) == nullptr) return 1;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    storeClear();
    setupStartPosition();
    forceMode = 0;
    char line[1024];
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
    return 0;
}
