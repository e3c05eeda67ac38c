// Arbitrary bytes as a FEN text: the set-up either accepts a consistent position or leaves the record
// exactly as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "driver/engine.h"
#include "position/position.h"
#include "position/setup.h"
#include "position/tables.h"

static Position before;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    initTables();
    setupStartPosition();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    char text[2048];
    size_t n = size < sizeof text - 1 ? size : sizeof text - 1;
    std::memcpy(text, data, n);
    text[n] = '\0';
    std::memcpy(&before, &position, sizeof position);
    if (setupFromFen(text)) {
        if (!positionIsConsistent()) std::abort();
    } else if (std::memcmp(&before, &position, sizeof position) != 0) {
        std::abort();
    }
    return 0;
}
