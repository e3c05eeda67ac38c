/*
 * Decides when a search must stop and prints its progress. startSearchClock resets the state of
 * one search, testSearchClock then weighs the stop reasons in turn, and recordIterationScore
 * supplies the root scores by which it may grant a single budget extension. Two time scales run
 * side by side: clockStart, clockNow and timeBudget count hundredths of a second, steadyStart and
 * clockLimit milliseconds.
 */
#include "search/clock.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "position/move_text.h"

int32_t timeBudget = 750;
int32_t budgetExtension = 0;
int64_t clockLimit = NO_CLOCK_LIMIT;
int64_t steadyStart;
int64_t clockStart;
int64_t clockNow;
int32_t stopSearch;
int32_t searchAbandoned;
int32_t budgetExtended;
uint64_t nodeCount;
int32_t iterDepth;
int32_t iterScore = -1000000;
int32_t prevIterDepth;
int32_t prevIterScore = -1000000;
int32_t fineClock = 0;
uint64_t nodeLimit = 0;
int32_t nodeLimitStop;
int32_t thinkingOutput = 1;
int32_t thinkingProtocol2Form = 0;
SearchHook searchHook = nullptr;
ThinkingPrinter thinkingPrinter = printThinking;
int32_t thinkingLineNumber = 0;

// A signal handler may write this type. startSearchClock does not clear it, so a pending request
// stops the next search too.
volatile std::sig_atomic_t terminationRequested = 0;

ClockSource clockSource = systemClockSeconds;
SteadyClockSource steadyClockSource = steadyClockMillis;

constexpr int NO_SCORE = -1000000;
constexpr int STEADY_DEPTH = 6;  // the score of shallower iterations still moves too much to trust
constexpr int STEADY_SCORE_FALL = 30;
constexpr int THINKING_MOVES = 14;
constexpr int MATE_BOUND = 999900;     // beyond it a score is a mate
constexpr int PROTOCOL_MATE = 100000;  // protocol-2 front ends read 100000 + N as a mate in N
constexpr int32_t BUDGET_LIMIT = 0x7fffffff;

int64_t systemClockSeconds() { return static_cast<int64_t>(std::time(nullptr)); }

int64_t steadyClockMillis() {
    auto sinceEpoch = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<int64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count());
}

// The coarse source moves in steps of 100: with a budget of 750, an elapsed 700 goes on and 800
// stops.
int64_t readSearchClock() { return fineClock ? steadyClockSource() / 10 : clockSource() * 100; }

int64_t elapsedMillis() { return steadyClockSource() - steadyStart; }

void stopSearchNow() { stopSearch = 1; }

void abandonSearch() {
    stopSearch = 1;
    searchAbandoned = 1;
}

// timeBudget, clockLimit and nodeLimit are not reset: a budget raised by an extension stays raised
// until the caller sets it again.
void startSearchClock() {
    clockStart = readSearchClock();
    steadyStart = steadyClockSource();
    clockNow = clockStart;
    nodeCount = 0;
    stopSearch = 0;
    nodeLimitStop = 0;
    searchAbandoned = 0;
    budgetExtended = 0;
    iterDepth = 0;
    iterScore = NO_SCORE;
    prevIterDepth = 0;
    prevIterScore = NO_SCORE;
}

int testSearchClock() {
    if (stopSearch) return 1;
    if (searchHook != nullptr) {
        searchHook();
        if (stopSearch) return 1;
    }
    int64_t now = readSearchClock();
    clockNow = now;
    if (now < clockStart) clockStart = now;  // a clock that went back restarts the count
    if (terminationRequested || clockLimitPassed()) {
        stopSearch = 1;
        return 1;
    }
    if (nodeLimit != 0 && nodeCount >= nodeLimit) {
        stopSearch = 1;
        nodeLimitStop = 1;
        return 1;
    }
    int64_t elapsed = now - clockStart;
    if (elapsed <= timeBudget) return 0;
    // An unsteady score earns one extension per search: a budget of 750 plus 500 lets a search at
    // 760 run on to 1250. The sum is made in 64 bits and capped, as it could pass the int32_t
    // range.
    if (!budgetExtended && !scoreIsSteady()) {
        budgetExtended = 1;
        int64_t raised = static_cast<int64_t>(timeBudget) + budgetExtension;
        timeBudget = raised > BUDGET_LIMIT ? BUDGET_LIMIT : static_cast<int32_t>(raised);
        if (elapsed <= timeBudget) return 0;
    }
    stopSearch = 1;
    return 1;
}

int clockLimitPassed() {
    if (clockLimit == NO_CLOCK_LIMIT) return 0;
    return steadyClockSource() - steadyStart >= clockLimit;
}

// A fall of up to 30 is steady: 50 then 20 passes, 50 then 19 does not. A rise of any size passes.
int scoreIsSteady() { return iterDepth > STEADY_DEPTH && prevIterScore - STEADY_SCORE_FALL <= iterScore; }

// The root may call this several times per depth; the first call at a new depth saves the last
// score before it. After 40 and 55 at depth 7, a 20 at depth 8 is compared with 55.
void recordIterationScore(int score, int depth) {
    if (depth != iterDepth) {
        prevIterDepth = iterDepth;
        prevIterScore = iterScore;
        iterDepth = depth;
    }
    iterScore = score;
}

void printThinking(int depth, int score, int64_t elapsed, uint64_t nodes, const uint32_t* line) {
    if (!thinkingOutput) return;
    int64_t seconds = elapsed / 100;
    uint32_t rate = seconds > 0 ? static_cast<uint32_t>(nodes / static_cast<uint64_t>(seconds)) : 0;
    char rateText[24];
    if (thinkingProtocol2Form) {
        std::snprintf(rateText, sizeof rateText, "%llu", static_cast<unsigned long long>(nodes));
    } else {
        std::snprintf(rateText, sizeof rateText, "%u", rate);
    }
    // A side mated at ply p scores p - 999999: the mover mates in (1000000 - score) / 2 moves.
    if (thinkingProtocol2Form && score > MATE_BOUND) score = PROTOCOL_MATE + (1000000 - score) / 2;
    // A side mated at ply 4 scores -999995, shown as -100000 - 4 / 2 = -100002.
    if (thinkingProtocol2Form && score < -MATE_BOUND) score = -PROTOCOL_MATE - (999999 + score) / 2;
    // The head takes at most 57 characters (three ints, a 20-digit count, four blanks), each move 6 more.
    char text[170];
    int length = std::snprintf(text, sizeof text, "%2d %4d %4d %10s ", depth, score,
                               static_cast<int>(elapsed), rateText);
    // Fourteen moves after the longest head make 57 + 14 * 6 = 141 characters; beyond 18 moves
    // text would have to grow.
    for (int i = 0; i < THINKING_MOVES && line[i] != 0; ++i) {
        char moveText[8];
        length += std::snprintf(text + length, sizeof text - length, "%s ", moveToText(line[i], moveText));
    }
    std::printf("%s\n", text);
}
