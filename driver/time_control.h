#pragma once

// The time manager: turns what the front end says of the clock ("st", "time", "level", "otim", or UCI's
// "go wtime ...") into the limits of the next search: the budget and its one extension, the hard stop
// by the steady clock, and whether the budget is kept on the steady clock.

#include <cstdint>

#include "position/types.h"

extern int32_t blackSeen;  // set by the first "black" command for the rest of the run

// The time control that "level" announced, in milliseconds.
struct TimeControl {
    int32_t movesPerControl;  // 0: the whole game (sudden death, with or without increment)
    int64_t baseMillis;
    int64_t incrementMillis;
};
extern int32_t levelKnown;           // 1 once a "level" was accepted
extern TimeControl timeControl;      // valid while levelKnown is 1
extern int64_t engineClockMillis;    // the engine's clock as the last "time" gave it; -1 before any
extern int64_t opponentClockMillis;  // the opponent's clock as the last "otim" gave it; -1 before any
// Milliseconds kept back from every hard stop for the way of the move to the front end and its lag.
extern int64_t moveOverheadMillis;
constexpr int64_t DEFAULT_MOVE_OVERHEAD = 50;
constexpr int64_t MAX_MOVE_OVERHEAD = 5000;
constexpr int TIME_OPTION_COUNT = 1;
extern const EngineOption timeOptions[TIME_OPTION_COUNT];  // "Move Overhead"

// The leading decimal number of a token (white space, an optional sign, digits); 0 without digits.
// Saturates at the limits of int32_t instead of overflowing.
int32_t parseDecimal(const char* text);
// "st": token is the text after the command, or null when the line has none. Drops the clock limit.
// With hardLimit 1 (protocol 2) N seconds are the most a move may take, the extension included.
void applySecondsPerMove(const char* token, int hardLimit = 0);
// "time": token is the engine's remaining clock in centiseconds, or null. With a token it also sets the
// clock limit of the search to 90 % of that clock; without one it drops the limit.
void applyRemainingTime(const char* token);
// "level MPS BASE INC" (the text after the command): 1 when all three fields are sound; 0 leaves the time
// control as it was.
int applyLevel(const char* text);
// The limits of a search on the engine's own clock: left and increment in milliseconds, movesToGo moves
// until the next control (0 when the game has no more controls).
void applyClockLimits(int64_t leftMillis, int64_t incrementMillis, int32_t movesToGo);
// A search of exactly this long at most (UCI "movetime").
void applyMoveTime(int64_t millis);
// A search that only a command ends (analysis, "go infinite", pondering).
void applyNoTimeLimit();
// Called just before a search of the engine's move: a "level" other than 40 moves without increment
// plans the move from the clock; a protocol-2 session keeps every budget on the steady clock.
void prepareMoveLimits(int protocol2);
// Forgets "level", "time" and "otim" ("new" in protocol 2 keeps the level, the front end resends it).
void resetClocks();
