#include "search/root.h"

#include <cstdlib>
#include <cstring>

#include "book/book_choice.h"
#include "book/store.h"
#include "eval/attack_map.h"
#include "eval/evaluate.h"
#include "eval/pst.h"
#include "movegen/legal.h"
#include "position/attacks.h"
#include "position/make_move.h"
#include "position/position.h"
#include "search/alphabeta.h"
#include "search/clock.h"
#include "search/ordering.h"
#include "search/tt.h"

constexpr int MATE_BOUND = 999900;
constexpr int FIRST_ITERATION = 2;
constexpr int MATE_STOP_DEPTH = 6;  // mates found this shallow may still be refuted by a deeper look
constexpr int PV_RESULT_MOVES = 7;
constexpr int BOOK_CHANCE_SHIFT = 10;

int32_t analyseMode = 0;
int32_t bookMoveChosen = 0;

static int applyAnalyseMode(int64_t on, const char*, char*, int) {
    analyseMode = static_cast<int32_t>(on);
    return 1;
}

const EngineOption rootOptions[ROOT_OPTION_COUNT] = {
    {"UCI_AnalyseMode", OPTION_CHECK, 0, 0, 1, nullptr, nullptr, 1, applyAnalyseMode},
};

void setSearchResult(SearchResult* result, int score, int depth, int elapsed, Move move, const Move* line) {
    result->score = score;
    result->depth = depth;
    result->elapsed = elapsed;
    for (Move& m : result->pv) m = 0;
    if (line != nullptr)
        for (int i = 0; i < PV_RESULT_MOVES && line[i] != 0; ++i) result->pv[i] = line[i];
    result->move = move;
}

static void seedRandom() { std::srand(static_cast<unsigned>(clockSource())); }

static int countReversiblePlies() {
    int count = 0;
    for (int i = position.gamePly - 1; i >= 0 && !moveIsIrreversible(position.historyMove[i]); --i) ++count;
    return count;
}

void prepareSearch() {
    startSearchClock();
    rootBestScore = 0;
    rootBestDepth = 0;
    seedRandom();
    buildPieceSquareTables();
    clearTranspositionTables();
    clearHistoryTable();
    for (int i = 0; i < LINE_SIZE; ++i) {
        prevPv[i] = 0;
        killer1[i] = 0;
        killer2[i] = 0;
        currentPv[i] = 0;
        olderPv[i] = 0;
        lastPv[i] = 0;
    }
    nullMoveGate = computeNullMoveGate();
    reversiblePlies = countReversiblePlies();
}

// Each root move starts with the static value of the position it leads to, seen by the mover.
static void scoreRootMoves(int first, int end) {
    for (int i = first; i < end; ++i) {
        makeMove(moveList[i]);
        moveScore[i] = -evaluate(-ROOT_WINDOW, ROOT_WINDOW);
        unmakeMove(moveList[i]);
    }
}

static Move bookMove(int first, int end) {
    int fullMoves = position.gamePly / 2;
    if (fullMoves > 11) fullMoves = 11;
    int r = std::rand() % 100;
    if (r > bookChanceTable[fullMoves] - BOOK_CHANCE_SHIFT) return 0;
    return chooseBookMove(first, end - 1);
}

static void iterate(int maxDepth) {
    rootSearchCount = 0;
    for (int depth = FIRST_ITERATION; depth <= maxDepth; ++depth) {
        int inCheck = sideToMoveInCheck();
        rootSearchCount += 1;
        rootDepth = depth;
        int score = searchPv(-ROOT_WINDOW, ROOT_WINDOW, depth, inCheck, currentPv, nullptr);
        if (stopSearch) break;
        std::memcpy(prevPv, currentPv, LINE_SIZE * sizeof(Move));
        std::memcpy(olderPv, lastPv, LINE_SIZE * sizeof(Move));
        std::memcpy(lastPv, currentPv, LINE_SIZE * sizeof(Move));
        if (depth > MATE_STOP_DEPTH) {
            if (score > MATE_BOUND || score < -MATE_BOUND) break;
            if (scoreIsSteady() && 2 * (clockNow - clockStart) > timeBudget) break;
        }
        if (clockLimitPassed()) break;  // a further iteration would only be cut off at its first clock test
        halveHistoryTable();
    }
}

int think(SearchResult* result, int maxDepth, int useBook) {
    bookMoveChosen = 0;
    prepareSearch();
    int ok = generateLegalMoves();
    int first = moveStart[0];
    int end = moveStart[1];
    if (!ok || end == first) return 0;
    if (end - first == 1) {
        setSearchResult(result, 0, 0, 0, moveList[first], nullptr);
        return 1;
    }
    scoreRootMoves(first, end);
    seedRandom();
    Move book = useBook ? bookMove(first, end) : 0;
    if (book != 0) {
        setSearchResult(result, 0, 0, 0, book, nullptr);
        bookMoveChosen = 1;
        return 1;
    }
    iterate(maxDepth);
    selectNextMove(first, end);  // the highest root score first; the earliest wins among equals
    setSearchResult(result, rootBestScore, rootBestDepth, static_cast<int>(clockNow - clockStart),
                    moveList[first], currentPv);
    if (!searchAbandoned) storeSearchResult(rootBestScore, rootBestDepth);
    return 1;
}
