// Arbitrary bytes as an opening book file: loading reports errors but never corrupts the position.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "book/book_file.h"
#include "book/store.h"
#include "driver/engine.h"
#include "position/position.h"
#include "position/setup.h"
#include "position/tables.h"

static char path[64];
static Position before;

static void removeBookFile() { std::remove(path); }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    initTables();
    setupStartPosition();
    // The loaders report on standard output; the fuzzer needs only their effects.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) return 1;
    std::snprintf(path, sizeof path, "/tmp/tavrik-fuzz-book-%d.boo", static_cast<int>(getpid()));
    std::atexit(removeBookFile);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    std::memcpy(&before, &position, sizeof position);
    loadBook(path);
    if (std::memcmp(&before, &position, sizeof position) != 0) std::abort();
    storeClear();
    return 0;
}
