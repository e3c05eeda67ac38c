#pragma once

// A scripted front end that plays whole games with the real binary under a clock. The engine under test
// plays one colour through xboard or UCI; a second engine, in its own directory and instance namespace,
// answers in force mode on a quarter of the engine's time. The front end keeps both clocks from the wall time
// it measures, as xboard does: from just before it sends a move (or "go") to the moment it reads the answer.

#include <cstdint>
#include <string>

enum class ClockProtocol { XBOARD, UCI };

// The clock of xboard's "level MPS BASE INC".
struct ClockControl {
    int32_t movesPerPeriod;   // 0: the whole game is one period
    int64_t baseMillis;       // on the clock at the start, and added again after every movesPerPeriod-th move
    int64_t incrementMillis;  // added after every move
};

struct ClockGameSetup {
    ClockProtocol protocol;
    const char* level;    // the arguments of the level command, for example "40 0:15 0"
    int32_t engineColor;  // WHITE or BLACK
    int32_t moveLimit;    // the game stops after the engine's moveLimit-th move
};

struct ClockGameReport {
    int32_t engineMoves = 0;
    int64_t usedMillis = 0;       // the engine's thinking time as the front end measured it
    int64_t availableMillis = 0;  // the bases and increments the engine received over its moves
    int64_t minClockMillis = 0;   // the lowest clock left at a move, before that move's increment
    int32_t minClockMove = 0;
    int64_t opponentMillis = 0;    // the opponent's thinking time
    int32_t opponentFlagMove = 0;  // the opponent's move at which its own, shorter clock fell below zero
    int32_t flagMove = 0;          // the engine's move at which its clock fell below zero; 0: never
    std::string ending;            // why the game stopped
    std::string fault;             // a move that is illegal, missing or refused; empty when there was none
    std::string engineErrors;      // the standard error of the engine under test
    std::string transcript;        // the last lines both ways, with times and clocks, for failure messages
};

// Reads the arguments of a level command: MPS, BASE in minutes or minutes:seconds, INC in seconds,
// fractions allowed. 1 with control filled, or 0.
int parseLevel(const char* text, ClockControl* control);
// 1 when the engine answers "uci" with "uciok".
int engineSpeaksUci();
// Plays one game. Uses the test process's own board and game record to check every move, and leaves them
// at the start position with an empty store.
ClockGameReport playClockGame(const ClockGameSetup& setup);
