#include "driver/time_control.h"

#include <cstdint>

#include "position/position.h"
#include "search/clock.h"

int32_t blackSeen = 0;

constexpr int32_t DEFAULT_BUDGET = 750;
constexpr int CYCLE_MOVES = 40;         // moves to go are counted in cycles of 40 moves
constexpr int RESERVE_PER_MOVE = 600;   // kept back for every move still to go before an extension
constexpr int NO_EXTENSION_MOVES = 10;  // the last moves of a cycle get no extension
constexpr int64_t MIN_PER_MOVE = 250;   // below 2.5 s per move the search stops at its first clock check
constexpr int64_t MAX_PER_MOVE = 4000;
// The search stops by the steady clock once 90 % of the clock left has passed (N centiseconds x 9 is that
// in milliseconds), whatever the budget; the rest covers the way of the move to the front end.
constexpr int64_t LIMIT_MILLIS_PER_CENTISECOND = 9;
// The search adds the extension to the budget once in 32-bit arithmetic, so both together must fit:
// "st" keeps budget + 3 x budget in range, "time" keeps N / 40 + N in range.
constexpr int64_t MAX_SECONDS_BUDGET = INT32_MAX / 4;
constexpr int64_t MAX_CLOCK_TIME = INT32_MAX / 2;

static bool isWhiteSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int32_t parseDecimal(const char* text) {
    while (isWhiteSpace(*text)) text++;
    bool negative = *text == '-';
    if (*text == '-' || *text == '+') text++;
    int64_t value = 0;
    for (; *text >= '0' && *text <= '9'; text++) {
        if (value <= INT32_MAX) value = value * 10 + (*text - '0');  // past the range it only saturates
    }
    if (negative) value = -value;
    if (value > INT32_MAX) value = INT32_MAX;
    if (value < INT32_MIN) value = INT32_MIN;
    return static_cast<int32_t>(value);
}

void applySecondsPerMove(const char* token) {
    timeBudget = DEFAULT_BUDGET;
    budgetExtension = 0;
    clockLimit = NO_CLOCK_LIMIT;
    if (token == nullptr) return;
    int64_t budget = static_cast<int64_t>(parseDecimal(token)) * 100;
    if (budget < 100) budget = 100;
    if (budget > MAX_SECONDS_BUDGET) budget = MAX_SECONDS_BUDGET;
    timeBudget = static_cast<int32_t>(budget);
    budgetExtension = static_cast<int32_t>(3 * budget);
}

void applyRemainingTime(const char* token) {
    timeBudget = DEFAULT_BUDGET;
    budgetExtension = 0;
    clockLimit = NO_CLOCK_LIMIT;
    if (token == nullptr) return;
    int64_t clockLeft = parseDecimal(token);
    if (clockLeft > MAX_CLOCK_TIME) clockLeft = MAX_CLOCK_TIME;
    clockLimit = clockLeft < 0 ? 0 : clockLeft * LIMIT_MILLIS_PER_CENTISECOND;
    int ply = position.gamePly;
    int movesToGo = CYCLE_MOVES - ((ply / 2) % CYCLE_MOVES);
    if (movesToGo > NO_EXTENSION_MOVES) {
        int64_t rest = clockLeft - static_cast<int64_t>(RESERVE_PER_MOVE) * movesToGo;
        budgetExtension = static_cast<int32_t>(rest < 0 ? 0 : rest);
    }
    // Once "black" was seen the divisor runs on a cycle of 38 moves shifted by one move.
    int divisor = blackSeen ? CYCLE_MOVES - (((ply - 2) / 2) % 38) : movesToGo;
    int64_t perMove = clockLeft / divisor;
    if (perMove < MIN_PER_MOVE) {
        timeBudget = 0;
    } else if (perMove > MAX_PER_MOVE) {
        timeBudget = static_cast<int32_t>(clockLeft / CYCLE_MOVES);
    } else {
        timeBudget = static_cast<int32_t>(perMove);
    }
}
