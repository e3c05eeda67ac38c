#pragma once

inline constexpr const char START_FEN[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";

// Sets up the position of a FEN text and starts a fresh game record; 1 on success. A rejected text (or a
// null pointer) leaves the whole Position record byte for byte as it was and returns 0.
int setupFromFen(const char* text);
// setupFromFen(START_FEN).
void setupStartPosition();
