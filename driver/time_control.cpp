#include "driver/time_control.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "position/position.h"
#include "search/clock.h"

int32_t blackSeen = 0;
int32_t levelKnown = 0;
TimeControl timeControl = {40, 0, 0};
int64_t engineClockMillis = -1;
int64_t opponentClockMillis = -1;
int64_t moveOverheadMillis = DEFAULT_MOVE_OVERHEAD;

static int applyMoveOverhead(int64_t millis, const char*, char*, int) {
    moveOverheadMillis = millis;
    return 1;
}

const EngineOption timeOptions[TIME_OPTION_COUNT] = {
    {"Move Overhead", OPTION_SPIN, DEFAULT_MOVE_OVERHEAD, 0, MAX_MOVE_OVERHEAD, nullptr, "milliseconds", 0,
     applyMoveOverhead},
};

constexpr int32_t DEFAULT_BUDGET = 750;
constexpr int CYCLE_MOVES = 40;         // moves to go are counted in cycles of 40 moves
constexpr int RESERVE_PER_MOVE = 600;   // kept back for every move still to go before an extension
constexpr int NO_EXTENSION_MOVES = 10;  // the last moves of a cycle get no extension
constexpr int64_t MIN_PER_MOVE = 250;   // below 2.5 s per move the whole-second clock cannot keep a budget
constexpr int64_t MAX_PER_MOVE = 4000;
// The search stops by the steady clock once 90 % of the clock left has passed (N centiseconds x 9 is that
// in milliseconds), whatever the budget; the rest covers the way of the move to the front end.
constexpr int64_t LIMIT_MILLIS_PER_CENTISECOND = 9;
// The search adds the extension to the budget once in 32-bit arithmetic, so both together must fit:
// "st" keeps budget + 3 x budget in range, "time" keeps N / 40 + N in range.
constexpr int64_t MAX_SECONDS_BUDGET = INT32_MAX / 4;
constexpr int64_t MAX_CLOCK_TIME = INT32_MAX / 2;
// Sudden death has no moves to go: plan as if this many remained, fewer as the game goes on, never
// fewer than the floor, so each move takes a share of what is left and the clock never runs dry.
constexpr int SUDDEN_DEATH_HORIZON = 45;
constexpr int SUDDEN_DEATH_FLOOR = 20;
constexpr int64_t MAX_LEVEL_MOVES = 100000;
constexpr int64_t MAX_CLOCK_MILLIS = 1000LL * 3600 * 24 * 365;  // a year is more than any game needs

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

void applySecondsPerMove(const char* token, int hardLimit) {
    timeBudget = DEFAULT_BUDGET;
    budgetExtension = 0;
    clockLimit = NO_CLOCK_LIMIT;
    fineClock = 0;
    levelKnown = 0;  // the last of "st" and "level" decides
    if (token == nullptr) return;
    int64_t budget = static_cast<int64_t>(parseDecimal(token)) * 100;
    if (budget < 100) budget = 100;
    if (budget > MAX_SECONDS_BUDGET) budget = MAX_SECONDS_BUDGET;
    timeBudget = static_cast<int32_t>(budget);
    budgetExtension = static_cast<int32_t>(3 * budget);
    if (hardLimit) {
        // The whole move, extension included, within N seconds less the front end's lag.
        int64_t limit = budget * 10 - moveOverheadMillis;
        clockLimit = limit < 0 ? 0 : limit;
        fineClock = 1;
    }
}

void applyRemainingTime(const char* token) {
    timeBudget = DEFAULT_BUDGET;
    budgetExtension = 0;
    clockLimit = NO_CLOCK_LIMIT;
    fineClock = 0;
    if (token == nullptr) return;
    int64_t clockLeft = parseDecimal(token);
    if (clockLeft > MAX_CLOCK_TIME) clockLeft = MAX_CLOCK_TIME;
    engineClockMillis = clockLeft < 0 ? 0 : clockLeft * 10;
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
        // A share below 2.5 s is kept on the steady clock: on whole seconds it would run to the next one.
        timeBudget = static_cast<int32_t>(perMove < 0 ? 0 : perMove);
        fineClock = 1;
    } else if (perMove > MAX_PER_MOVE) {
        timeBudget = static_cast<int32_t>(clockLeft / CYCLE_MOVES);
    } else {
        timeBudget = static_cast<int32_t>(perMove);
    }
}

// A non-negative decimal number with an optional fraction ("15", "0.5"), scaled by unit into *value;
// 0 when the text is anything else or the value exceeds limit.
static int parseScaled(const char* text, int64_t unit, int64_t limit, int64_t* value) {
    if (*text < '0' || *text > '9') return 0;
    int64_t whole = 0;
    for (; *text >= '0' && *text <= '9'; text++) {
        whole = whole * 10 + (*text - '0');
        if (whole > limit) return 0;
    }
    int64_t scaled = whole * unit;
    if (*text == '.') {
        text++;
        int64_t part = unit / 10;
        for (; *text >= '0' && *text <= '9'; text++, part /= 10) scaled += (*text - '0') * part;
    }
    if (*text != '\0' || scaled > limit * unit) return 0;
    *value = scaled;
    return 1;
}

// The next blank-separated field of *cursor into field (at most size - 1 characters); 0 when none.
static int nextField(const char** cursor, char* field, size_t size) {
    const char* p = *cursor;
    while (*p == ' ' || *p == '\t') p++;
    size_t length = 0;
    while (p[length] != '\0' && p[length] != ' ' && p[length] != '\t') length++;
    if (length == 0 || length >= size) return 0;
    std::memcpy(field, p, length);
    field[length] = '\0';
    *cursor = p + length;
    return 1;
}

int applyLevel(const char* text) {
    char moves[24];
    char base[24];
    char increment[24];
    char extra[2];
    const char* cursor = text;
    if (!nextField(&cursor, moves, sizeof moves) || !nextField(&cursor, base, sizeof base) ||
        !nextField(&cursor, increment, sizeof increment) || nextField(&cursor, extra, sizeof extra))
        return 0;
    int64_t movesPerControl = 0;
    int64_t baseMillis = 0;
    int64_t incrementMillis = 0;
    if (!parseScaled(moves, 1, MAX_LEVEL_MOVES, &movesPerControl) || std::strchr(moves, '.') != nullptr)
        return 0;
    // The base is minutes, or minutes:seconds.
    char* colon = std::strchr(base, ':');
    if (colon != nullptr) {
        *colon = '\0';
        int64_t minutes = 0;
        int64_t seconds = 0;
        if (!parseScaled(base, 60000, MAX_CLOCK_MILLIS / 60000, &minutes) ||
            !parseScaled(colon + 1, 1000, MAX_CLOCK_MILLIS / 1000, &seconds))
            return 0;
        baseMillis = minutes + seconds;
    } else if (!parseScaled(base, 60000, MAX_CLOCK_MILLIS / 60000, &baseMillis)) {
        return 0;
    }
    if (!parseScaled(increment, 1000, MAX_CLOCK_MILLIS / 1000, &incrementMillis)) return 0;
    if (baseMillis == 0 && incrementMillis == 0) return 0;
    timeControl = {static_cast<int32_t>(movesPerControl), baseMillis, incrementMillis};
    levelKnown = 1;
    engineClockMillis = -1;
    opponentClockMillis = -1;
    return 1;
}

void applyClockLimits(int64_t leftMillis, int64_t incrementMillis, int32_t movesToGo) {
    if (leftMillis < 0) leftMillis = 0;
    if (leftMillis > MAX_CLOCK_MILLIS) leftMillis = MAX_CLOCK_MILLIS;
    if (incrementMillis < 0) incrementMillis = 0;
    if (incrementMillis > MAX_CLOCK_MILLIS) incrementMillis = MAX_CLOCK_MILLIS;
    if (movesToGo <= 0) {
        int planned = SUDDEN_DEATH_HORIZON - position.gamePly / 4;
        movesToGo = planned < SUDDEN_DEATH_FLOOR ? SUDDEN_DEATH_FLOOR : planned;
    }
    int64_t usable = leftMillis - moveOverheadMillis;
    if (usable < 0) usable = 0;
    // A share of the clock and most of the increment; the extension may double it once.
    int64_t budget = usable / movesToGo + incrementMillis * 3 / 4;
    // The hard stop: never more than half the clock while moves remain before the next control (so that
    // they still have time), three quarters for the last one (a loaded machine delays the move), and
    // never more than four shares.
    int64_t hardStop = movesToGo == 1 ? usable * 3 / 4 : usable / 2;
    if (hardStop > 4 * budget) hardStop = 4 * budget;
    if (budget > hardStop) budget = hardStop;
    timeBudget = static_cast<int32_t>(budget / 10);
    budgetExtension = static_cast<int32_t>(budget / 10);
    clockLimit = hardStop;
    fineClock = 1;
}

void applyMoveTime(int64_t millis) {
    if (millis < 0) millis = 0;
    if (millis > MAX_CLOCK_MILLIS) millis = MAX_CLOCK_MILLIS;
    int64_t limit = millis - moveOverheadMillis;
    if (limit < 0) limit = 0;
    int64_t budget = limit / 10;
    timeBudget = static_cast<int32_t>(budget > INT32_MAX / 2 ? INT32_MAX / 2 : budget);
    budgetExtension = 0;
    clockLimit = limit;
    fineClock = 1;
}

void applyNoTimeLimit() {
    timeBudget = INT32_MAX;
    budgetExtension = 0;
    clockLimit = NO_CLOCK_LIMIT;
    fineClock = 1;
}

void prepareMoveLimits(int protocol2) {
    const TimeControl& tc = timeControl;
    bool specifiedShape = tc.movesPerControl == CYCLE_MOVES && tc.incrementMillis == 0;
    if (levelKnown && !specifiedShape) {
        int64_t left = engineClockMillis >= 0 ? engineClockMillis : tc.baseMillis;
        int32_t movesToGo = 0;
        if (tc.movesPerControl > 0)
            movesToGo = tc.movesPerControl - (position.gamePly / 2) % tc.movesPerControl;
        applyClockLimits(left, tc.incrementMillis, movesToGo);
    } else if (protocol2 && engineClockMillis >= 0 && clockLimit != NO_CLOCK_LIMIT &&
               (position.gamePly / 2) % CYCLE_MOVES == CYCLE_MOVES - 1) {
        // The last move of a cycle may plan the whole clock: it stops at three quarters of what the
        // front end's lag leaves, as the last move before any control does.
        int64_t usable = engineClockMillis - moveOverheadMillis;
        int64_t lastMoveStop = usable < 0 ? 0 : usable * 3 / 4;
        if (lastMoveStop < clockLimit) clockLimit = lastMoveStop;
    }
    if (protocol2) fineClock = 1;
}

void resetClocks() {
    levelKnown = 0;
    timeControl = {CYCLE_MOVES, 0, 0};
    engineClockMillis = -1;
    opponentClockMillis = -1;
}
