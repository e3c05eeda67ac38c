#include "search/root.h"

#include <cstdlib>
#include <cstring>

#include "book/book_choice.h"
#include "book/polyglot.h"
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
#include "search/strength.h"
#include "search/tt.h"

constexpr int MATE_BOUND = 999900;
constexpr int FIRST_ITERATION = 2;
constexpr int MATE_STOP_DEPTH = 6;  // mates found this shallow may still be refuted by a deeper look
constexpr int PV_RESULT_MOVES = 7;
constexpr int BOOK_CHANCE_SHIFT = 10;
constexpr int MATE_DISTANCE_BASE = 1000000;  // a mate in n moves scores MATE_DISTANCE_BASE - 2n
// Root ordering scores of the lines found, above every static score, the best line's highest.
constexpr int LINE_ORDER_SCORE = 2 * ROOT_WINDOW + MULTI_PV_LIMIT;

RootLimits rootLimits;
int32_t mateLimitMet;
int32_t multiPv = 1;
int32_t rootLineCount;
RootLine rootLines[MULTI_PV_LIMIT];

// The lines of the running iteration, best first.
static int32_t iterationScores[MULTI_PV_LIMIT];
static Move iterationLines[MULTI_PV_LIMIT][LINE_SIZE];

void clearRootLimits() {
    rootLimits.moveCount = 0;
    rootLimits.mateMoves = 0;
    rootLimits.searchForcedMove = 0;
}

int32_t analyseMode = 0;
int32_t bookMoveChosen = 0;

static int applyAnalyseMode(int64_t on, const char*, char*, int) {
    analyseMode = static_cast<int32_t>(on);
    return 1;
}

static int applyMultiPv(int64_t lines, const char*, char*, int) {
    multiPv = static_cast<int32_t>(lines);
    return 1;
}

static int applyLimitStrength(int64_t on, const char*, char*, int) {
    setStrengthLimited(static_cast<int>(on));
    return 1;
}

static int applyStrengthElo(int64_t elo, const char*, char*, int) {
    setStrengthElo(static_cast<int>(elo));
    return 1;
}

const EngineOption rootOptions[ROOT_OPTION_COUNT] = {
    {"UCI_AnalyseMode", OPTION_CHECK, 0, 0, 1, nullptr, nullptr, 1, applyAnalyseMode},
    {"MultiPV", OPTION_SPIN, 1, 1, MULTI_PV_LIMIT, nullptr, nullptr, 0, applyMultiPv},
    {"UCI_LimitStrength", OPTION_CHECK, 0, 0, 1, nullptr, nullptr, 0, applyLimitStrength},
    {"UCI_Elo", OPTION_SPIN, STRENGTH_ELO_MAX, STRENGTH_ELO_MIN, STRENGTH_ELO_MAX, nullptr, nullptr, 0,
     applyStrengthElo},
};

void setSearchResult(SearchResult* result, int score, int depth, int elapsed, Move move, const Move* line) {
    result->score = score;
    result->depth = depth;
    result->elapsed = elapsed;
    for (Move& m : result->pv) m = 0;
    // At most 7 of the 9 entries are filled, so pv always ends in a 0; a null line leaves it
    // empty.
    if (line != nullptr)
        for (int i = 0; i < PV_RESULT_MOVES && line[i] != 0; ++i) result->pv[i] = line[i];
    result->move = move;
}

static int storedDepthAtMost(int depth) {
    const StoredPosition* stored = storeLookup();
    return stored == nullptr || stored->depth <= depth;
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
    // A polyglot book the front end named is asked first, at every move while it knows the position.
    Move chosen = choosePolyglotMove(first, end - 1);
    if (chosen != 0) return chosen;
    int fullMoves = position.gamePly / 2;
    if (fullMoves > 11) fullMoves = 11;
    int r = std::rand() % 100;
    if (r > bookChanceTable[fullMoves] - BOOK_CHANCE_SHIFT) return 0;
    return chooseBookMove(first, end - 1);
}

// 1 when score is a mate for the side to move in at most moves moves.
static int mateWithin(int score, int moves) {
    return moves > 0 && score > MATE_BOUND && MATE_DISTANCE_BASE - score <= 2 * moves;
}

constexpr int ITERATIONS_GO_ON = 0;
constexpr int ITERATIONS_END = 1;
constexpr int ITERATIONS_END_ON_TIME = 2;  // the clock, not the score, ended them

// What the best score of a finished iteration at depth says of the next: go on, or end the iterations.
static int iterationOutcome(int score, int depth) {
    if (mateWithin(score, rootLimits.mateMoves)) {
        mateLimitMet = 1;
        return ITERATIONS_END;
    }
    if (depth > MATE_STOP_DEPTH) {
        if (score > MATE_BOUND || score < -MATE_BOUND) return ITERATIONS_END;
        if (scoreIsSteady() && 2 * (clockNow - clockStart) > timeBudget) return ITERATIONS_END_ON_TIME;
    }
    // A further iteration would only be cut off at its first clock test.
    if (clockLimitPassed()) return ITERATIONS_END_ON_TIME;
    return ITERATIONS_GO_ON;
}

static void copyLine(Move* to, const Move* from) {
    int i = 0;
    for (; i < LINE_SIZE - 1 && from[i] != 0; ++i) to[i] = from[i];
    for (; i < LINE_SIZE; ++i) to[i] = 0;
}

// Keeps only the root moves the limits name, in the generator's order; the new end of the root list.
static int keepRestrictedMoves(int first, int end) {
    int kept = first;
    for (int i = first; i < end; ++i) {
        int named = 0;
        for (int j = 0; j < rootLimits.moveCount; ++j) named = named || rootLimits.moves[j] == moveList[i];
        if (named) moveList[kept++] = moveList[i];
    }
    if (kept == first) return end;  // none of them is legal here: the readers check, so search them all
    moveStart[1] = kept;
    return kept;
}

static void swapRootEntries(int i, int j) {
    Move m = moveList[i];
    moveList[i] = moveList[j];
    moveList[j] = m;
    int32_t score = moveScore[i];
    moveScore[i] = moveScore[j];
    moveScore[j] = score;
}

static void printRootLines() {
    for (int k = 0; k < rootLineCount; ++k) {
        thinkingLineNumber = k + 1;
        thinkingPrinter(rootLines[k].depth, rootLines[k].score, clockNow - clockStart, nodeCount,
                        rootLines[k].moves);
    }
    thinkingLineNumber = 0;
}

// The lines of a finished iteration become rootLines, and their first moves lead the root list in their
// order for the next iteration.
static void keepIterationLines(int depth, int count) {
    const int base = moveStart[0];
    for (int k = 0; k < count; ++k) {
        rootLines[k].score = iterationScores[k];
        rootLines[k].depth = depth;
        copyLine(rootLines[k].moves, iterationLines[k]);
        for (int i = base + k; i < moveStart[1]; ++i)
            if (moveList[i] == iterationLines[k][0]) swapRootEntries(i, base + k);
        moveScore[base + k] = LINE_ORDER_SCORE - k;
    }
    rootLineCount = count;
}

// The search of several lines: every iteration keeps the best moves with exact scores (searchRootLines),
// the best line's moves leading the way as in a plain search. Lines are recorded and printed once their
// iteration is complete; a stopped iteration leaves the lines of the one before.
static void iterateLines(int maxDepth) {
    int wanted = moveStart[1] - moveStart[0];
    if (wanted > multiPv) wanted = multiPv;
    rootSearchCount = 0;
    for (int depth = FIRST_ITERATION; depth <= maxDepth; ++depth) {
        rootSearchCount += 1;
        rootDepth = depth;
        int count = searchRootLines(depth, wanted, iterationScores, iterationLines);
        if (stopSearch || count < wanted) break;
        keepIterationLines(depth, count);
        rootBestScore = rootLines[0].score;
        rootBestDepth = depth;
        recordIterationScore(rootBestScore, depth);
        printRootLines();
        std::memcpy(currentPv, rootLines[0].moves, LINE_SIZE * sizeof(Move));
        std::memcpy(prevPv, currentPv, LINE_SIZE * sizeof(Move));
        std::memcpy(olderPv, lastPv, LINE_SIZE * sizeof(Move));
        std::memcpy(lastPv, currentPv, LINE_SIZE * sizeof(Move));
        if (iterationOutcome(rootBestScore, depth) != ITERATIONS_GO_ON) break;
        halveHistoryTable();
    }
}

// Returns 1 when the clock ended the iterations between two of them.
static int iterate(int maxDepth) {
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
        int outcome = iterationOutcome(score, depth);
        if (outcome != ITERATIONS_GO_ON) return outcome == ITERATIONS_END_ON_TIME;
        halveHistoryTable();
    }
    return 0;
}

static Move candidateLines[STRENGTH_CANDIDATES][LINE_SIZE];  // the lines a limited level chooses from

static void printNoThinking(int, int, int64_t, uint64_t, const uint32_t*) {}

// The root moves after the first, scored at the depth the search reached: each by a root search of the
// moves not scored yet (those before it are kept out of the list), so each score is the best of the rest.
// The first root move and its score and line are the search's own. Fills scores and lines best first and
// returns how many moves were scored; each further search may use extraNodes more nodes, and a search the
// clock or a node limit cuts off ends the scoring without its move.
static int scoreCandidates(int first, int end, uint64_t extraNodes, int* scores, Move (*lines)[LINE_SIZE]) {
    scores[0] = rootBestScore;
    std::memcpy(lines[0], currentPv, LINE_SIZE * sizeof(Move));
    const int depth = rootBestDepth;
    if (depth < FIRST_ITERATION) return 1;
    const int32_t savedBestScore = rootBestScore;
    const int32_t savedBudgetExtended = budgetExtended;
    const int32_t savedStop = stopSearch;
    const uint64_t savedNodeLimit = nodeLimit;
    const ThinkingPrinter savedPrinter = thinkingPrinter;
    thinkingPrinter = printNoThinking;
    budgetExtended = 1;  // the scoring takes no more of the clock than the budget
    const int inCheck = sideToMoveInCheck();
    int count = 1;
    while (count < STRENGTH_CANDIDATES && first + count < end) {
        if (clockLimitPassed() || readSearchClock() - clockStart > timeBudget) break;
        uint64_t limit = nodeCount + extraNodes;
        if (savedNodeLimit != 0 && savedNodeLimit < limit) limit = savedNodeLimit;
        if (nodeCount >= limit) break;
        nodeLimit = limit;
        stopSearch = 0;
        nodeLimitStop = 0;
        for (Move& m : prevPv) m = 0;
        lines[count][0] = 0;
        moveStart[0] = first + count;
        rootSearchCount += 1;
        int score = searchPv(-ROOT_WINDOW, ROOT_WINDOW, depth, inCheck, lines[count], nullptr);
        moveStart[0] = first;
        if (stopSearch) break;
        selectNextMove(first + count, end);
        scores[count] = score;
        ++count;
    }
    stopSearch = savedStop;
    nodeLimit = savedNodeLimit;
    budgetExtended = savedBudgetExtended;
    thinkingPrinter = savedPrinter;
    rootBestScore = savedBestScore;
    rootBestDepth = depth;
    return count;
}

// At a limited level, unless the clock, a command or a signal ended the search: the move to play chosen
// among the best root moves within the level's margin, put first in the root list; score and line are set
// to its own.
static void chooseWeakerMove(int first, int end, const StrengthLimits& limits, int* score,
                             const Move** line) {
    static_assert(STRENGTH_CANDIDATES >= 2);
    if ((stopSearch && !nodeLimitStop) || searchAbandoned || terminationRequested) return;
    int scores[STRENGTH_CANDIDATES];
    int count = scoreCandidates(first, end, limits.nodes / 2, scores, candidateLines);
    int chosen = pickWithinMargin(scores, count, limits.margin, strengthChoiceSeed());
    if (chosen != 0) {
        Move m = moveList[first];
        moveList[first] = moveList[first + chosen];
        moveList[first + chosen] = m;
        // The front end's last line is then the one of the move played.
        thinkingPrinter(rootBestDepth, scores[chosen], clockNow - clockStart, nodeCount,
                        candidateLines[chosen]);
    }
    *score = scores[chosen];
    *line = candidateLines[chosen];
}

int think(SearchResult* result, int maxDepth, int useBook) {
    bookMoveChosen = 0;
    prepareSearch();
    mateLimitMet = 0;
    rootLineCount = 0;
    int ok = generateLegalMoves();
    int first = moveStart[0];
    int end = moveStart[1];
    if (!ok || end == first) return 0;
    int restricted = rootLimits.moveCount > 0;
    if (restricted) end = keepRestrictedMoves(first, end);
    if (end - first == 1 && !rootLimits.searchForcedMove) {
        setSearchResult(result, 0, 0, 0, moveList[first], nullptr);
        return 1;
    }
    scoreRootMoves(first, end);
    seedRandom();
    // A search of named moves is an analysis of them, not a choice of the move to play.
    Move book = useBook && !restricted ? bookMove(first, end) : 0;
    if (book != 0) {
        setSearchResult(result, 0, 0, 0, book, nullptr);
        bookMoveChosen = 1;
        return 1;
    }
    const int limited = strengthIsLimited();
    const uint64_t savedNodeLimit = nodeLimit;
    const StrengthLimits limits = strengthLimits(strengthChoiceSeed());
    if (limited) {
        if (nodeLimit == 0 || limits.nodes < nodeLimit) nodeLimit = limits.nodes;
        if (limits.depth < maxDepth) maxDepth = limits.depth;
    }
    int endedOnTime = 0;
    if (multiPv > 1) {
        iterateLines(maxDepth);
        if (rootLineCount > 0) {
            rootBestScore = rootLines[0].score;
            rootBestDepth = rootLines[0].depth;
            copyLine(currentPv, rootLines[0].moves);
            for (int i = first; i < end; ++i)
                if (moveList[i] == rootLines[0].moves[0]) swapRootEntries(i, first);
        } else {
            // Stopped in its first iteration: the best static score, as a plain search that found nothing.
            selectNextMove(first, end);
            for (Move& m : currentPv) m = 0;
        }
    } else {
        endedOnTime = iterate(maxDepth);
        selectNextMove(first, end);  // the highest root score first; the earliest wins among equals
        if (currentPv[0] != 0 && currentPv[0] == moveList[first]) {
            rootLineCount = 1;
            rootLines[0].score = rootBestScore;
            rootLines[0].depth = rootBestDepth;
            copyLine(rootLines[0].moves, currentPv);
        }
    }
    int score = rootBestScore;
    const Move* line = currentPv;
    // After iterations the clock ended, full strength would play at once: so does a limited level.
    if (limited && !endedOnTime) chooseWeakerMove(first, end, limits, &score, &line);
    nodeLimit = savedNodeLimit;
    setSearchResult(result, score, rootBestDepth, static_cast<int>(clockNow - clockStart), moveList[first],
                    line);
    // A search of some root moves only has not found the position's score; a limited level's shallow
    // search does not replace a deeper one that the store (and so the learn file) already holds.
    if (!searchAbandoned && !restricted && (!limited || storedDepthAtMost(rootBestDepth)))
        storeSearchResult(rootBestScore, rootBestDepth);
    return 1;
}
