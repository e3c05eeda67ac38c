// Arbitrary bytes as a learn file: the loader accepts or rejects it, and whatever it accepts can be
// looked up and saved again.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "book/learn_file.h"
#include "book/store.h"
#include "driver/engine.h"
#include "position/setup.h"
#include "position/tables.h"

static char path[64];
static char savePath[64];

static void removeFiles() {
    std::remove(path);
    std::remove(savePath);
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    initTables();
    setupStartPosition();
    // The loaders report on standard output; the fuzzer needs only their effects.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) return 1;
    std::snprintf(path, sizeof path, "/tmp/tavrik-fuzz-learn-%d.lrn", static_cast<int>(getpid()));
    std::snprintf(savePath, sizeof savePath, "/tmp/tavrik-fuzz-learn-%d.out", static_cast<int>(getpid()));
    std::atexit(removeFiles);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    if (loadLearnFile(path)) {
        storeLookup();
        saveLearnFile(savePath);
    }
    storeClear();
    return 0;
}
