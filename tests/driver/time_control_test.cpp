#include "driver/time_control.h"

#include <gtest/gtest.h>

#include <climits>

#include "position/position.h"
#include "position/setup.h"
#include "search/clock.h"

namespace {

class TimeControlTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(setupFromFen(START_FEN), 1); }
    void TearDown() override {
        blackSeen = 0;
        resetClocks();
        searchPly = 0;
        ASSERT_EQ(setupFromFen(START_FEN), 1);
    }
};

struct ClockCase {
    const char* command;  // "st" or "time"
    const char* token;    // null: the command stands alone
    int gamePly;
    int blackSeen;
    int budgetExtension;
    int timeBudget;
    int fineClock = 0;  // a share below 2.5 s is kept on the steady clock, not on whole seconds
};

const ClockCase CLOCK_CASES[] = {
    {"st", "5", 17, 0, 1500, 500},
    {"st", "5", 3, 1, 1500, 500},
    {"st", "0", 0, 0, 300, 100},
    {"st", "abc", 0, 1, 300, 100},
    {"st", "-4", 0, 0, 300, 100},
    {"st", nullptr, 12, 0, 0, 750},
    {"time", "30000", 0, 0, 6000, 750},
    {"time", "30000", 60, 0, 0, 3000},
    {"time", "9000", 0, 0, 0, 225, 1},
    {"time", "200000", 78, 0, 0, 5000},
    {"time", "30000", 0, 1, 6000, 731},
    {"time", "30000", 78, 1, 0, 750},
    {"time", "30000", 1, 1, 6000, 750},
    {"time", nullptr, 30, 1, 0, 750},
    {"time", "-500", 0, 0, 0, 0, 1},
    // Beyond the int32 range after the multiplication: the budget and its extension still add up in range.
    {"st", "99999999", 0, 0, 3 * (INT32_MAX / 4), INT32_MAX / 4},
    {"st", "99999999999999", 0, 0, 3 * (INT32_MAX / 4), INT32_MAX / 4},
    {"time", "99999999999", 0, 0, INT32_MAX / 2 - 24000, (INT32_MAX / 2) / 40},
};

TEST_F(TimeControlTest, BudgetFollowsStAndTime) {
    for (const ClockCase& c : CLOCK_CASES) {
        SCOPED_TRACE(std::string(c.command) + " " + (c.token ? c.token : "(none)") + " at ply " +
                     std::to_string(c.gamePly) + (c.blackSeen ? " after black" : ""));
        position.gamePly = c.gamePly;
        blackSeen = c.blackSeen;
        timeBudget = 12345;
        budgetExtension = 54321;
        if (std::string(c.command) == "st") {
            applySecondsPerMove(c.token);
        } else {
            applyRemainingTime(c.token);
        }
        EXPECT_EQ(budgetExtension, c.budgetExtension);
        EXPECT_EQ(timeBudget, c.timeBudget);
        EXPECT_EQ(fineClock, c.fineClock);
        EXPECT_LE(static_cast<int64_t>(timeBudget) + budgetExtension, INT32_MAX);
    }
}

TEST_F(TimeControlTest, SetUpBringsBackTheDefaultClock) {
    applySecondsPerMove("5");
    ASSERT_EQ(timeBudget, 500);
    setupStartPosition();
    EXPECT_EQ(timeBudget, 750);
    EXPECT_EQ(budgetExtension, 2250);
}

// Only a "time" with a number limits the search, to 90 % of that clock; everything else drops the limit.
TEST_F(TimeControlTest, ClockLimitFollowsTime) {
    const struct {
        const char* command;
        const char* token;
        int64_t limit;
    } cases[] = {
        {"time", "100", 900},
        {"time", "300", 2700},
        {"time", "0", 0},
        {"time", "-500", 0},
        {"time", "99999999999", static_cast<int64_t>(INT32_MAX / 2) * 9},
        {"time", nullptr, NO_CLOCK_LIMIT},
        {"st", "5", NO_CLOCK_LIMIT},
        {"st", nullptr, NO_CLOCK_LIMIT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + (c.token ? c.token : "(none)"));
        clockLimit = 12345;
        if (std::string(c.command) == "st") {
            applySecondsPerMove(c.token);
        } else {
            applyRemainingTime(c.token);
        }
        EXPECT_EQ(clockLimit, c.limit);
    }
}

TEST_F(TimeControlTest, SetUpDropsTheClockLimit) {
    applyRemainingTime("6000");
    ASSERT_EQ(clockLimit, 54000);
    setupStartPosition();
    EXPECT_EQ(clockLimit, NO_CLOCK_LIMIT);
    applyRemainingTime("6000");
    ASSERT_EQ(setupFromFen("not a position"), 0);
    EXPECT_EQ(clockLimit, 54000);
}

TEST_F(TimeControlTest, DecimalTokensReadLikeCNumbers) {
    const struct {
        const char* text;
        int32_t value;
    } cases[] = {{"5", 5},
                 {"+7", 7},
                 {"-3", -3},
                 {"12x", 12},
                 {"x12", 0},
                 {"", 0},
                 {"-", 0},
                 {"2147483647", INT32_MAX},
                 {"2147483648", INT32_MAX},
                 {"99999999999999999999", INT32_MAX},
                 {"-2147483648", INT32_MIN},
                 {"-99999999999999999999", INT32_MIN}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseDecimal(c.text), c.value);
    }
}

// "level MPS BASE INC": the base in minutes or minutes:seconds, the increment in seconds, fractions in both.
TEST_F(TimeControlTest, LevelReadsMovesBaseAndIncrement) {
    const struct {
        const char* text;
        int accepted;
        TimeControl control;
    } cases[] = {
        {"40 5 0", 1, {40, 300000, 0}},
        {"0 0:30 0.5", 1, {0, 30000, 500}},
        {"40 1:05 0", 1, {40, 65000, 0}},
        {"0 2 1", 1, {0, 120000, 1000}},
        {"5 0.25 0", 1, {5, 15000, 0}},
        {"  0   0:10   0.1  ", 1, {0, 10000, 100}},
        {"0 0 3", 1, {0, 0, 3000}},
        {"", 0, {}},
        {"40", 0, {}},
        {"40 5", 0, {}},
        {"x 5 0", 0, {}},
        {"-1 5 0", 0, {}},
        {"40 -5 0", 0, {}},
        {"40 5 -1", 0, {}},
        {"4.5 5 0", 0, {}},
        {"40 5 0 7", 0, {}},
        {"40 99999999999 0", 0, {}},
        {"40 :30 0", 0, {}},
        {"40 5:x 0", 0, {}},
        {"0 0 0", 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("level ") + c.text);
        resetClocks();
        ASSERT_EQ(applyLevel("1 1 1"), 1);
        TimeControl before = timeControl;
        EXPECT_EQ(applyLevel(c.text), c.accepted);
        const TimeControl& expected = c.accepted ? c.control : before;
        EXPECT_EQ(timeControl.movesPerControl, expected.movesPerControl);
        EXPECT_EQ(timeControl.baseMillis, expected.baseMillis);
        EXPECT_EQ(timeControl.incrementMillis, expected.incrementMillis);
    }
}

// A share of what is left for the moves to the next control (or a horizon that shrinks in sudden death),
// most of the increment, a hard stop of at most four shares that leaves the front end's lag and, before
// the last move of a control, half of the clock.
TEST_F(TimeControlTest, ClockLimitsShareTheClockAndNeverSpendIt) {
    const struct {
        int64_t left;
        int64_t increment;
        int32_t movesToGo;
        int gamePly;
        int32_t budget;
        int64_t limit;
    } cases[] = {
        {15000, 0, 40, 0, 37, 1492},   // 40 moves in 15 s
        {1000, 0, 1, 78, 71, 712},     // the last move of a control takes most of it
        {60000, 0, 0, 0, 133, 5328},   // 1 minute sudden death: 45 moves planned
        {20000, 0, 0, 100, 99, 3988},  // later in the game: 20 moves planned
        {10000, 100, 0, 0, 29, 1184},  // 10 s + 0.1 s
        {0, 100, 0, 40, 0, 0},         // a spent clock moves at the first reading
        {30, 0, 5, 0, 0, 0},           // less than the lag: the same
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.left) + " ms + " + std::to_string(c.increment) + ", " +
                     std::to_string(c.movesToGo) + " to go, ply " + std::to_string(c.gamePly));
        position.gamePly = c.gamePly;
        applyClockLimits(c.left, c.increment, c.movesToGo);
        EXPECT_EQ(timeBudget, c.budget);
        EXPECT_EQ(budgetExtension, c.budget);
        EXPECT_EQ(clockLimit, c.limit);
        EXPECT_EQ(fineClock, 1);
        EXPECT_LE(clockLimit, c.left > moveOverheadMillis ? c.left - moveOverheadMillis : 0);
    }
}

// Only a control other than 40 moves without increment plans from the clock; that one keeps the rule of
// "time", whose moves to go run in cycles of 40.
TEST_F(TimeControlTest, LevelOtherThanFortyMovesPlansFromTheClock) {
    applyRemainingTime("1500");
    int32_t cycleBudget = timeBudget;
    ASSERT_EQ(applyLevel("40 0:15 0"), 1);
    applyRemainingTime("1500");
    prepareMoveLimits(1);
    EXPECT_EQ(timeBudget, cycleBudget);
    position.gamePly = 78;  // the last move of the cycle: a quarter of the clock stays
    applyRemainingTime("100");
    prepareMoveLimits(1);
    EXPECT_EQ(timeBudget, 100);
    EXPECT_EQ(clockLimit, 712);
    position.gamePly = 0;
    ASSERT_EQ(applyLevel("0 1 0"), 1);
    applyRemainingTime("6000");
    prepareMoveLimits(1);
    EXPECT_EQ(timeBudget, 133);
    EXPECT_EQ(clockLimit, 5328);
}

}  // namespace
