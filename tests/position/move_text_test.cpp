/*
 * Checks moveToText and squareFromName with fixed moves and names, including promotion letters,
 * raw move values and text that names no square.
 */
#include "position/move_text.h"

#include <gtest/gtest.h>

namespace {

// Rows of eight run from a8 = 0, so e7 is 8 + 4.
constexpr int E7 = 12;
constexpr int E8 = 4;

struct TextCase {
    Move move;
    const char* text;
};

TEST(MoveTextTest, MoveToTextWritesCoordinates) {
    const TextCase cases[] = {
        {encodeMove(49, SQ_A1, KNIGHT, MOVE_PROMOTION | MOVE_CAPTURE), "b2a1n"},
        {0x10006102, "e8c8"},
        {0x08006f3e, "e1g1"},
        {0xc0005240, "b7a8q"},
        {encodeMove(E7, E8, ROOK, MOVE_PROMOTION), "e7e8r"},
        {encodeMove(E7, E8, BISHOP, MOVE_PROMOTION), "e7e8b"},
        {0x60001713, "e5d6"},
        {0x1d24, "e2e4"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.text);
        // The x fill shows up in the comparison if moveToText leaves out the terminating null.
        char buffer[8] = "xxxxxxx";
        EXPECT_STREQ(moveToText(c.move, buffer), c.text);
    }
}

TEST(MoveTextTest, SquareNamesAreCaseSensitive) {
    EXPECT_EQ(squareFromName("a8"), 0);
    EXPECT_EQ(squareFromName("h1"), 63);
    EXPECT_EQ(squareFromName("e2e4"), 52);
    EXPECT_EQ(squareFromName("E2"), -1);
    EXPECT_EQ(squareFromName("e9"), -1);
    EXPECT_EQ(squareFromName("e"), -1);
}

}  // namespace
