#pragma once

// The search clock: the budget the driver sets, the readings the search takes every 4096 nodes, and the
// score record of the last two iteration depths on which the one budget extension rests.

#include <csignal>
#include <cstdint>

#ifdef TAVRIK_FUZZ_BUILD
constexpr uint64_t CLOCK_POLL_MASK = 63;  // fuzzing: an early first reading keeps every search short
#else
constexpr uint64_t CLOCK_POLL_MASK = 4095;  // the clock is read once every 4096 nodes
#endif
constexpr int64_t NO_CLOCK_LIMIT = -1;

extern int32_t timeBudget;       // centiseconds the search may use; raised once by the extension
extern int32_t budgetExtension;  // centiseconds the search may add once while its score is unsteady
extern int64_t clockStart;       // centiseconds (clock reading x 100)
extern int64_t clockNow;
extern int32_t stopSearch;
// 1 when the search was stopped because its position no longer matters (a ponder miss, an analysis
// whose position changed): its result is then not stored as the position's score.
extern int32_t searchAbandoned;
extern int32_t budgetExtended;
extern uint64_t nodeCount;
extern int32_t iterDepth;
extern int32_t iterScore;
extern int32_t prevIterDepth;
extern int32_t prevIterScore;
// Milliseconds by the steady clock after which a search stops whatever its budget says, or NO_CLOCK_LIMIT.
// "time" sets it: the calendar clock's whole seconds let a search overrun its budget by up to a second,
// which on a short clock loses the game on time.
extern int64_t clockLimit;
// Steady-clock milliseconds at the start of the search.
extern int64_t steadyStart;
// 1 measures clockStart, clockNow and so the budget on the steady clock (milliseconds / 10) instead of the
// calendar clock's whole seconds; a budget below a second cannot be kept on whole seconds.
extern int32_t fineClock;
// Nodes after which the search stops at its next clock reading; 0 for no limit.
extern uint64_t nodeLimit;
// 1 when the running search was stopped by nodeLimit alone (no clock, command or signal stopped it).
extern int32_t nodeLimitStop;
// 1 (the default) prints the thinking lines; the bench clears it, which changes nothing in the search.
extern int32_t thinkingOutput;
// 1 writes the thinking line as protocol-2 front ends read it: the node count in the fourth column instead
// of nodes per second, and a mate in N moves as the score 100000 + N (-100000 - N when mated).
extern int32_t thinkingProtocol2Form;

// Called at every clock reading before the clock is read, so that a driver can look at waiting input
// and stop the search (stopSearchNow); null when nothing is to be polled.
using SearchHook = void (*)();
extern SearchHook searchHook;
// Prints the line of a new best move at the root; the driver may point it at its own protocol's form.
using ThinkingPrinter = void (*)(int depth, int score, int64_t elapsed, uint64_t nodes, const uint32_t* line);
extern ThinkingPrinter thinkingPrinter;
// The number of the line thinkingPrinter is given when the root searches several lines (1 is the best);
// 0 in a search of one line, whose printers then name no line number.
extern int32_t thinkingLineNumber;

// Set from a signal handler when the process must end; the next clock test then stops the search.
extern volatile std::sig_atomic_t terminationRequested;

// The platform's calendar clock in whole seconds; tests may point it at a fake clock.
using ClockSource = int64_t (*)();
extern ClockSource clockSource;
int64_t systemClockSeconds();
// A monotonic clock in milliseconds for clockLimit; tests may point it at a fake clock.
using SteadyClockSource = int64_t (*)();
extern SteadyClockSource steadyClockSource;
int64_t steadyClockMillis();

// Starts the clock of a new search and resets the node count and the iteration record.
void startSearchClock();
// The clock test of pollClock at every 4096th node; returns stopSearch.
int testSearchClock();
// Counts one node and, every 4096 nodes, tests the clock; returns stopSearch. Inline, since it runs at every
// node and nearly always only counts.
inline int pollClock() {
    nodeCount += 1;
    if (nodeCount & CLOCK_POLL_MASK) return stopSearch;
    return testSearchClock();
}
// Makes the search unwind at once, from the hook or between searches.
void stopSearchNow();
// Stops the search and marks its result as one not to keep.
void abandonSearch();
// The search clock's reading in centiseconds: the calendar clock's whole seconds, or the steady clock.
int64_t readSearchClock();
// Steady-clock milliseconds since the search started.
int64_t elapsedMillis();
// 1 when clockLimit is set and has passed since the search started (reads the steady clock).
int clockLimitPassed();
// 1 when the latest reported depth is above 6 and its score fell by at most 30 against the depth before.
int scoreIsSteady();
// Records the score of a new best move at the root.
void recordIterationScore(int score, int depth);
// Prints the thinking line of a new best move in the xboard form; line is 0-terminated.
void printThinking(int depth, int score, int64_t elapsed, uint64_t nodes, const uint32_t* line);
