#pragma once

// Square numbers from their names in test tables ("a8" is 0, "h1" is 63).
constexpr int squareOf(const char* name) { return (8 - (name[1] - '0')) * 8 + (name[0] - 'a'); }
