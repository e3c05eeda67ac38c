#include "movegen/captures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "position/setup.h"
#include "tests/movegen/move_list_text.h"
#include "tests/movegen/reference_movegen.h"

using Captures = MoveListTest;

struct ListCase {
    const char* fen;
    const char* moves;
};

// Each case shows one ordering or edge rule of the capture list.
constexpr ListCase CAPTURE_LISTS[] = {
    // Promotion captures (queen, then knight) come before the promotion pushes.
    {"1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1", "a7b8q a7b8n a7a8q a7a8n"},
    // No capture across the board edge: h5 does not reach a6, a5 takes only towards b6.
    {"4k3/8/pp5p/P6P/8/8/8/4K3 w - - 0 1", "a5b6"},
    // The first occupied square of a ray decides: the own knight on a4 hides the queen behind it.
    {"q3k3/8/8/8/N7/8/4K3/R6n w - - 0 1", "a1h1"},
    // Black pawns capture downwards, the a-file side first; promotion captures onto the 1st rank.
    {"4k3/8/8/8/8/8/1p6/R1N1K3 b - - 0 1", "b2a1q b2a1n b2c1q b2c1n b2b1q b2b1n"},
    // En passant is never part of this list, even on the set-up's square.
    {"4k3/8/8/3Pp3/8/8/8/4K3 w - e6 0 1", ""},
    // No quiet moves besides promotions, and a blocked pawn does not promote.
    {"n3k3/P7/8/8/8/8/8/4K2R w K - 0 1", ""},
};

TEST_F(Captures, WritesTheFixedOrder) {
    for (const ListCase& c : CAPTURE_LISTS) {
        SCOPED_TRACE(c.fen);
        ASSERT_EQ(setupFromFen(c.fen), 1);
        ASSERT_EQ(generateCaptures(), 1);
        EXPECT_EQ(listText(), c.moves);
    }
}

TEST_F(Captures, MoveWordsCarryTheirFlags) {
    ASSERT_EQ(setupFromFen("1r2k3/P7/8/8/8/8/8/R3K3 w - - 0 1"), 1);
    ASSERT_EQ(generateCaptures(), 1);
    ASSERT_EQ(listLength(), 4);
    const Move* list = moveList + moveStart[0];
    EXPECT_EQ(list[0], encodeMove(8, 1, QUEEN, MOVE_CAPTURE | MOVE_PROMOTION));
    EXPECT_EQ(list[1], encodeMove(8, 1, KNIGHT, MOVE_CAPTURE | MOVE_PROMOTION));
    EXPECT_EQ(list[2], encodeMove(8, 0, QUEEN, MOVE_PROMOTION));
    EXPECT_EQ(list[3], encodeMove(8, 0, KNIGHT, MOVE_PROMOTION));
}

TEST_F(Captures, PiecesComeInSquareOrderNotSlotOrder) {
    // The c3 knight holds the first slot; once on d1 it stands behind the b1 knight in square order.
    ASSERT_EQ(setupFromFen("4k3/8/8/8/8/p1N1p3/8/1N2K3 w - - 0 1"), 1);
    ASSERT_TRUE(play("c3d1 e8d8"));
    ASSERT_EQ(generateCaptures(), 1);
    EXPECT_EQ(listText(), "b1a3 d1e3");
}

// The generator that finds a slider's captures in its attack set writes what the square-by-square walk
// writes: the same result and the same words in the same order, at every node of the reference trees and
// of the bench positions' trees, and in the positions that illegal moves lead to (a king capture there).
TEST_F(Captures, MatchesTheRayWalkOverWholeTrees) {
    const std::vector<ReferenceTree> trees = referenceAndBenchTrees();
    int kingCaptures = 0;
    int captures = 0;
    for (const ReferenceTree& tree : trees) {
        SCOPED_TRACE(tree.fen);
        ASSERT_EQ(setupFromFen(tree.fen), 1);
        int nodes = 0;
        std::string firstDifference;
        auto visit = [&] {
            ++nodes;
            const int ply = searchPly;
            const int expected = referenceGenerateCaptures();
            const std::vector<Move> want(moveList + moveStart[ply], moveList + moveStart[ply + 1]);
            const int result = generateCaptures();
            const std::vector<Move> got(moveList + moveStart[ply], moveList + moveStart[ply + 1]);
            kingCaptures += result == 0;
            captures += static_cast<int>(got.size());
            if (firstDifference.empty() && (result != expected || got != want))
                firstDifference = "node " + std::to_string(nodes) + ": " + listText();
        };
        walkReferenceTree(tree.depth, true, visit);
        EXPECT_EQ(firstDifference, "");
    }
    EXPECT_GT(kingCaptures, 0);
    EXPECT_GT(captures, 0);
}
