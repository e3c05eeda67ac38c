/*
 * Compares the engine's score with that of its previous answer and reacts to a run of falls, first
 * by learning from the game, then by resigning in two steps. The trend variables carry the last
 * answer between calls, while flags in position keep the learning from being repeated.
 */
#include "driver/resign.h"

#include <cstdint>
#include <cstdio>

#include "book/store.h"
#include "driver/data_files.h"
#include "position/position.h"

int32_t trendPly = 0;
int32_t trendSide = 0;
int32_t trendScore = 0;
int32_t fallCount = 0;
int32_t resignationLines = 1;

constexpr int FALLS_BEFORE_ACTION = 3;  // three falling answers in a row make a trend

static const char* colorName(int side) { return side == WHITE ? "white" : "black"; }

static void storeTrend(int side, int score) {
    trendPly = position.gamePly;
    trendSide = side;
    trendScore = score;
}

// Marks every stored position of the game as bad for the engine and good for its opponent.
static void learnFromGame(int side, int score) {
    char line[160];
    std::snprintf(line, sizeof line, "score is down: score %d; moves %d; side %s, try learn \n", score,
                  position.gamePly / 2, colorName(side));
    appendLogLine(line);
    for (int i = 0; i < position.gamePly; i++) {
        // A ply without a stored position has a null entry here.
        StoredPosition* stored = position.gameStoreRef[i];
        if (stored == nullptr) continue;
        // A learn file may carry any value: the count stops at the limits of its type instead of wrapping.
        if (stored->sideToMove == side) {
            if (stored->learned > INT32_MIN) stored->learned--;
        } else {
            if (stored->learned < INT32_MAX) stored->learned++;
        }
    }
    position.learnedThisGame = 1;
}

// A fall needs the same side exactly two plies later, and an equal score counts. Scores of -40,
// -60, -70 and -80 at plies 40, 42, 44 and 46 give counts 0, 1, 2 and 3, so the last one acts.
void checkScoreTrend(int side, int score) {
    bool falling =
        position.gamePly == trendPly + 2 && side == trendSide && score <= FALL_LIMIT && score <= trendScore;
    if (!falling) {
        fallCount = 0;
        storeTrend(side, score);
        return;
    }
    fallCount++;
    if (fallCount < FALLS_BEFORE_ACTION) {
        // A score this low is learned from at the first fall, without waiting for the third.
        if (score < MATED_LIMIT && !position.learnedThisGame) learnFromGame(side, score);
        storeTrend(side, score);
        return;
    }
    if (!position.learnedThisGame) learnFromGame(side, score);
    storeTrend(side, score);
    // The count is not reset here, so a fourth fall in a row can bring the second warning.
    if (score >= RESIGN_LIMIT) return;
    position.resignWarnings++;
    if (position.resignWarnings == 1) {
        if (resignationLines) std::printf("%s thinking about resigning\n", ENGINE_NAME);
    } else if (position.resignWarnings == 2) {
        char line[160];
        std::snprintf(line, sizeof line, "%s resigns, score %d; cnt %d\n", colorName(side), score,
                      position.gamePly / 2);
        appendLogLine(line);
        if (resignationLines) {
            std::printf("%s resigns\n", ENGINE_NAME);
            std::printf("computer resigns\n");
        }
    }
}
