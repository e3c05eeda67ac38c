#include "movegen/moves.h"

#include <gtest/gtest.h>

#include "movegen/captures.h"
#include "movegen/legal.h"
#include "position/setup.h"
#include "search/bench.h"
#include "tests/movegen/move_list_text.h"
#include "tests/movegen/reference_movegen.h"

using Moves = MoveListTest;

TEST_F(Moves, StartPositionInSlotOrder) {
    ASSERT_EQ(setupFromFen(START_FEN), 1);
    ASSERT_EQ(generateMoves(), 1);
    EXPECT_EQ(listText(),
              "a2a3 a2a4 b2b3 b2b4 c2c3 c2c4 d2d3 d2d4 e2e3 e2e4 f2f3 f2f4 g2g3 g2g4 h2h3 h2h4 "
              "b1a3 b1c3 g1f3 g1h3");
}

struct LineCase {
    const char* fen;
    const char* line;   // legal moves played on top of the set-up
    int from;           // only the moves from this square are compared, -1 for the whole list
    const char* moves;  // the list after the line
};

constexpr int D4 = 35;
constexpr int E5 = 28;

constexpr LineCase MOVE_LISTS[] = {
    // Each colour walks its own ray order, beginning with the directions towards the opponent.
    {"4k3/8/8/8/3R4/8/8/4K3 w - - 0 1", "", D4,
     "d4c4 d4b4 d4a4 d4d5 d4d6 d4d7 d4d8 d4e4 d4f4 d4g4 d4h4 d4d3 d4d2 d4d1"},
    {"4k3/8/8/8/3B4/8/8/4K3 w - - 0 1", "", D4,
     "d4c5 d4b6 d4a7 d4e5 d4f6 d4g7 d4h8 d4e3 d4f2 d4g1 d4c3 d4b2 d4a1"},
    {"4k3/8/8/8/3Q4/8/8/4K3 w - - 0 1", "", D4,
     "d4c5 d4b6 d4a7 d4e5 d4f6 d4g7 d4h8 d4d5 d4d6 d4d7 d4d8 d4c4 d4b4 d4a4 d4e4 d4f4 d4g4 d4h4 "
     "d4e3 d4f2 d4g1 d4c3 d4b2 d4a1 d4d3 d4d2 d4d1"},
    {"4k3/8/8/8/3r4/8/8/4K3 b - - 0 1", "", D4,
     "d4e4 d4f4 d4g4 d4h4 d4d3 d4d2 d4d1 d4c4 d4b4 d4a4 d4d5 d4d6 d4d7 d4d8"},
    {"4k3/8/8/8/3b4/8/8/4K3 b - - 0 1", "", D4,
     "d4e3 d4f2 d4g1 d4c3 d4b2 d4a1 d4c5 d4b6 d4a7 d4e5 d4f6 d4g7 d4h8"},
    {"4k3/8/8/8/3q4/8/8/4K3 b - - 0 1", "", D4,
     "d4e3 d4f2 d4g1 d4c3 d4b2 d4a1 d4d3 d4d2 d4d1 d4e4 d4f4 d4g4 d4h4 d4c4 d4b4 d4a4 "
     "d4c5 d4b6 d4a7 d4e5 d4f6 d4g7 d4h8 d4d5 d4d6 d4d7 d4d8"},
    // A ray stops at the first piece: a capture of an enemy, nothing for an own piece.
    {"4k3/8/8/3p4/1P1R1n2/8/8/4K3 w - - 0 1", "", D4, "d4c4 d4d5 d4e4 d4f4 d4d3 d4d2 d4d1"},
    // Knights and kings: captures first, then the quiet targets, each in square order; pieces in slot
    // order (the c3 knight keeps the first slot after moving to d1).
    {"4k3/8/8/8/8/p1N1p3/8/1N2K3 w - - 0 1", "c3d1 e8d8", -1,
     "d1e3 d1c3 d1b2 d1f2 b1a3 b1c3 b1d2 e1d2 e1e2 e1f2 e1f1"},
    // A pawn on b7 in front of an empty b8 promotes to a queen, then a knight, and has no other move.
    {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "", -1, "b7b8q b7b8n e1d2 e1e2 e1f2 e1d1 e1f1"},
    // Pawn captures (group order) come before the pushes; the double step follows the single step.
    {"4k3/8/8/8/8/2p5/1P1P4/4K3 w - - 0 1", "", -1, "b2c3 d2c3 b2b3 b2b4 d2d3 d2d4 e1e2 e1f2 e1d1 e1f1"},
    // En passant comes first, derived from the double step just played.
    {START_FEN, "e2e4 a7a6 e4e5 d7d5", E5, "e5d6 e5e6"},
    {START_FEN, "e2e4 a7a6 e4e5 f7f5", E5, "e5f6 e5e6"},
    // The pawn beside the h-file side of the double-stepped pawn comes first.
    {"4k3/5p2/8/4P1P1/8/8/8/4K3 b - - 0 1", "f7f5", -1, "g5f6 e5f6 e5e6 g5g6 e1d2 e1e2 e1f2 e1d1 e1f1"},
    // The set-up's square counts only before anything has been played.
    {"4k3/8/8/3Pp3/8/8/8/4K3 w - e6 0 1", "", -1, "d5e6 d5d6 e1d2 e1e2 e1f2 e1d1 e1f1"},
    {"4k3/8/8/3Pp3/8/8/8/4K3 w - e6 0 1", "e1d1 e8d8", -1, "d5d6 d1c2 d1d2 d1e2 d1c1 d1e1"},
    // A double step with no pawn beside it: no en passant now, nor once a pawn has arrived beside it.
    {"4k3/3p4/8/8/4P3/8/8/4K3 b - - 0 1", "d7d5", -1, "e4d5 e4e5 e1d2 e1e2 e1f2 e1d1 e1f1"},
    {"4k3/3p4/8/8/4P3/8/8/4K3 b - - 0 1", "d7d5 e4e5 e8f7", E5, "e5e6"},
    // Castling is written on the rights and the board alone, even with the king in check; it needs a
    // rook of the side to move in the corner.
    {"4k3/8/8/8/4r3/8/8/R3K2R w KQ - 0 1", "", -1,
     "a1a2 a1a3 a1a4 a1a5 a1a6 a1a7 a1a8 a1b1 a1c1 a1d1 e1d2 e1e2 e1f2 e1d1 e1f1 "
     "h1g1 h1f1 h1h2 h1h3 h1h4 h1h5 h1h6 h1h7 h1h8 e1g1 e1c1"},
    {"4k3/8/8/8/8/8/8/R3K2Q w KQ - 0 1", "", SQ_E1, "e1d2 e1e2 e1f2 e1d1 e1f1 e1c1"},
    {"4k3/8/8/8/8/8/8/R3K2r w KQ - 0 1", "", SQ_E1, "e1d2 e1e2 e1f2 e1d1 e1f1 e1c1"},
    {"r3k2r/8/8/8/8/8/8/4K3 b kq - 0 1", "", SQ_E8, "e8d8 e8f8 e8d7 e8e7 e8f7 e8g8 e8c8"},
};

TEST_F(Moves, WritesTheFixedOrder) {
    for (const LineCase& c : MOVE_LISTS) {
        SCOPED_TRACE(std::string(c.fen) + " | " + c.line);
        ASSERT_EQ(setupFromFen(c.fen), 1);
        ASSERT_TRUE(play(c.line));
        ASSERT_EQ(generateMoves(), 1);
        EXPECT_EQ(listText(c.from), c.moves);
        takeBack();
    }
}

TEST_F(Moves, SpecialMovesCarryTheirFlags) {
    ASSERT_EQ(setupFromFen("r3k3/1P6/8/3Pp3/8/8/8/R3K2R w KQq e6 0 1"), 1);
    ASSERT_EQ(generateMoves(), 1);
    const Move* list = moveList + moveStart[0];
    const Move* end = moveList + moveStart[1];
    EXPECT_EQ(list[0], encodeMove(27, 20, PAWN, MOVE_EP | MOVE_CAPTURE));
    EXPECT_EQ(list[1], encodeMove(9, 0, QUEEN, MOVE_CAPTURE | MOVE_PROMOTION));
    EXPECT_EQ(list[2], encodeMove(9, 0, KNIGHT, MOVE_CAPTURE | MOVE_PROMOTION));
    EXPECT_EQ(end[-2], 0x8006f3eu);  // e1g1
    EXPECT_EQ(end[-1], encodeMove(SQ_E1, 58, KING, MOVE_OOO));
}

// In each position the side to move could take the opposing king; ordinary moves are found first.
constexpr const char* KING_CAPTURES[] = {
    "8/8/8/8/8/1p1k4/P1P5/4K3 w - - 0 1",  // pawn c2, after the capture a2b3
    "8/8/8/8/8/p1k5/8/1N2K3 w - - 0 1",    // knight b1, after the capture b1a3
    "7k/8/8/8/8/p7/8/R3K2R w - - 0 1",     // rook h1, after the a1 rook's moves
    "4k3/8/8/8/8/8/8/R3K1r1 b - - 0 1",    // black rook g1, after the king's moves
    "8/8/8/8/8/3k4/3K4/8 w - - 0 1",       // king against king
};

TEST_F(Moves, KingCaptureEmptiesEveryList) {
    for (const char* fen : KING_CAPTURES) {
        SCOPED_TRACE(fen);
        ASSERT_EQ(setupFromFen(fen), 1);
        moveStart[1] = 123;
        EXPECT_EQ(generateMoves(), 0);
        EXPECT_EQ(listLength(), 0);
        moveStart[1] = 123;
        EXPECT_EQ(generateCaptures(), 0);
        EXPECT_EQ(listLength(), 0);
        moveStart[1] = 123;
        EXPECT_EQ(generateLegalMoves(), 0);
        EXPECT_EQ(listLength(), 0);
    }
}

// The generator that finds the sliders' moves on bitboards writes what the square-by-square walk writes:
// the same result and the same words in the same order, at every node of the reference trees and of the
// bench positions' trees, and in the positions that illegal moves lead to.
TEST_F(Moves, MatchesTheRayWalkOverWholeTrees) {
    std::vector<const char*> fens;
    std::vector<int> depths;
    for (const ReferenceTree& tree : REFERENCE_TREES) {
        fens.push_back(tree.fen);
        depths.push_back(tree.depth);
    }
    for (int i = 0; i < benchPositionCount; ++i) {
        fens.push_back(benchPositions[i]);
        depths.push_back(2);
    }
    int kingCaptures = 0;
    for (size_t t = 0; t < fens.size(); ++t) {
        SCOPED_TRACE(fens[t]);
        ASSERT_EQ(setupFromFen(fens[t]), 1);
        int nodes = 0;
        std::string firstDifference;
        auto visit = [&] {
            ++nodes;
            const int ply = searchPly;
            const int expected = referenceGenerateMoves();
            const std::vector<Move> want(moveList + moveStart[ply], moveList + moveStart[ply + 1]);
            const int result = generateMoves();
            const std::vector<Move> got(moveList + moveStart[ply], moveList + moveStart[ply + 1]);
            kingCaptures += result == 0;
            if (firstDifference.empty() && (result != expected || got != want))
                firstDifference = "node " + std::to_string(nodes) + ": " + listText();
        };
        walkReferenceTree(depths[t], true, visit);
        EXPECT_EQ(firstDifference, "");
    }
    EXPECT_GT(kingCaptures, 0);
}
