// Arbitrary bytes as a FEN text, under standard and under Chess960 rules: the set-up either accepts a
// consistent position or leaves the record exactly as it was, and every legal move of an accepted
// position (castling of any kind among them) is made and taken back to the very same record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "driver/engine.h"
#include "movegen/legal.h"
#include "position/make_move.h"
#include "position/position.h"
#include "position/setup.h"
#include "position/tables.h"

static Position before;
static unsigned char boardPart[offsetof(Position, gamePly)];

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    initTables();
    setupStartPosition();
    return 0;
}

// Makes and unmakes each legal move of the position set up; any difference in the record aborts.
static void playEveryMove() {
    if (!generateLegalMoves()) return;
    std::memcpy(boardPart, &position, sizeof boardPart);
    for (int i = moveStart[0]; i < moveStart[1]; i++) {
        const Move m = moveList[i];
        makeMove(m);
        if (!positionIsConsistent()) std::abort();
        unmakeMove(m);
        if (std::memcmp(boardPart, &position, sizeof boardPart) != 0) std::abort();
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    char text[2048];
    size_t n = size < sizeof text - 1 ? size : sizeof text - 1;
    std::memcpy(text, data, n);
    text[n] = '\0';
    for (int chess960 = 0; chess960 <= 1; chess960++) {
        setChess960Setups(chess960);
        std::memcpy(&before, &position, sizeof position);
        if (setupFromFen(text)) {
            if (!positionIsConsistent()) std::abort();
            playEveryMove();
        } else if (std::memcmp(&before, &position, sizeof position) != 0) {
            std::abort();
        }
    }
    setChess960Setups(0);
    return 0;
}
