// tavrik-book-probe <book.bin> [moves...]: plays the coordinate moves from the initial position, prints
// the polyglot key of each position on the way and the book's entries for the last one (as the engine
// would play them, with their weights and shares), then times the check of the file when it is named,
// and the probe (binary search and read of the position's entries) over those positions, many times over.

#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>

#include "book/game_record.h"
#include "book/polyglot.h"
#include "book/polyglot_key.h"
#include "driver/engine.h"
#include "movegen/legal.h"
#include "position/move_text.h"
#include "position/position.h"
#include "position/setup.h"
#include "position/tables.h"

constexpr int TIMED_ROUNDS = 20000;
constexpr int LINE_LIMIT = 64;

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: tavrik-book-probe <book.bin> [moves...]\n");
        return 2;
    }
    initTables();
    char message[2048];
    auto checkStart = std::chrono::steady_clock::now();
    int opened = openPolyglotBook(argv[1], message, sizeof message);
    double checkSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - checkStart).count();
    std::printf("%s\n", message);
    if (!opened) return 1;
    std::printf("checked in %.1f milliseconds\n", checkSeconds * 1e3);
    setupStartPosition();
    uint64_t keys[LINE_LIMIT + 1];
    int positions = 0;
    keys[positions++] = polyglotKey();
    std::printf("start %016" PRIx64 "\n", keys[0]);
    for (int i = 2; i < argc && positions <= LINE_LIMIT; ++i) {
        Move m;
        if (!parseMove(argv[i], &m) || !pushGameMove(m)) {
            std::fprintf(stderr, "not a legal move here: %s\n", argv[i]);
            return 1;
        }
        keys[positions++] = polyglotKey();
        std::printf("%-6s %016" PRIx64 "\n", argv[i], keys[positions - 1]);
    }

    PolyglotEntry entries[POLYGLOT_POSITION_ENTRIES];
    int count = readPolyglotEntries(keys[positions - 1], entries, POLYGLOT_POSITION_ENTRIES);
    generateLegalMoves();
    int64_t total = 0;
    for (int i = 0; i < count; ++i) total += entries[i].weight;
    for (int i = 0; i < count; ++i) {
        Move m = polyglotMoveInList(entries[i].move, moveStart[0], moveStart[1] - 1);
        char text[8];
        std::printf("  %-6s weight %5d  %5.1f %%\n", m != 0 ? moveToText(m, text) : "(none)",
                    entries[i].weight,
                    total > 0 ? 100.0 * entries[i].weight / static_cast<double>(total) : 0.0);
    }

    int64_t found = 0;
    auto start = std::chrono::steady_clock::now();
    for (int round = 0; round < TIMED_ROUNDS; ++round)
        for (int i = 0; i < positions; ++i)
            found += readPolyglotEntries(keys[i] + static_cast<uint64_t>(round & 1), entries,
                                         POLYGLOT_POSITION_ENTRIES);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    int64_t probes = static_cast<int64_t>(TIMED_ROUNDS) * positions;
    std::printf("%" PRId64 " probes (half of them of keys not in the book), %.2f microseconds each, %" PRId64
                " entries found\n",
                probes, seconds * 1e6 / static_cast<double>(probes), found);
    return 0;
}
