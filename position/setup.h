#pragma once

#include <cstdint>

#include "position/types.h"

inline constexpr const char START_FEN[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";
constexpr int CHESS960_STARTS = 960;
constexpr int CHESS960_FEN_SIZE = 64;  // room for any start position's text
constexpr int POSITION_OPTION_COUNT = 1;

// 1: set-ups read Chess960 castling (Shredder-FEN and X-FEN letters) and the positions they make castle
// the Chess960 way; set by the front end's variant (UCI_Chess960, xboard's fischerandom).
extern int32_t chess960Setups;
// Why the last rejected set-up failed when its castling field was at fault, else nullptr.
extern const char* setupFault;
// The options of the position: UCI_Chess960 (UCI only; xboard names the variant instead).
extern const EngineOption positionOptions[POSITION_OPTION_COUNT];

// Turns the Chess960 rules of later set-ups on (1) or off (0).
void setChess960Setups(int on);
// Sets up the position of a FEN text and starts a fresh game record; 1 on success. A rejected text (or a
// null pointer) leaves the whole Position record byte for byte as it was and returns 0.
int setupFromFen(const char* text);
// setupFromFen(START_FEN).
void setupStartPosition();
// Writes the FEN of Chess960 start position number (0 to 959, standard numbering: 518 is the standard
// start position) with Shredder castling letters; 0 for a number out of range or a buffer too small.
int chess960StartFen(int number, char* buffer, int size);
