#include "driver/games_file.h"

#include <cinttypes>
#include <cstdio>

#include "book/data_file.h"
#include "book/store.h"
#include "driver/data_files.h"
#include "position/move_text.h"
#include "position/position.h"

void writeGamesFile() {
    // The file's readers know standard chess, whose castling is written e1g1.
    if (gamesFileName[0] == '\0' || position.chess960) return;
    std::FILE* file = openDataFileToAppend(gamesFileName);
    if (file == nullptr) return;
    char text[8];
    // Up to gameLength: moves taken back and not replaced still belong to the game that was played.
    for (int i = 0; i < position.gameLength; i++) {
        if (i % 2 == 0) std::fprintf(file, " %d. ", i / 2 + 1);
        std::fputs(moveToText(position.gameMoves[i], text), file);
        const StoredPosition* stored = position.gameStoreRef[i];
        if (stored != nullptr && stored->depth > 0) {
            // Widened before the negation: a record read from the learn file may hold any value.
            int64_t score = stored->score;
            std::fprintf(file, "{%" PRId64 "}", stored->sideToMove == WHITE ? score : -score);
        }
        std::fputc(' ', file);
    }
    std::fputc('\n', file);
    std::fclose(file);
}
