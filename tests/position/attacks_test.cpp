/*
 * Checks the attack queries in two ways: against answers written by hand for small positions, and
 * against a reference at the nodes of whole move trees. The fixture tests load a FEN into the
 * global position, some play moves on it with makeMove, and then they query that one shared
 * record. The setup is asserted first, because an answer about a leftover position would mean
 * nothing. The distance test works from square numbers alone.
 */
#include "position/attacks.h"

#include <gtest/gtest.h>

#include "position/make_move.h"
#include "position/setup.h"
#include "tests/movegen/reference_movegen.h"
#include "tests/position/square_of.h"

namespace {

class Attacks : public ::testing::Test {
protected:
    // makeMove raises the global searchPly, and two tests here play moves without taking them
    // back, so it goes back to 0 for the next test.
    void TearDown() override { searchPly = 0; }
};

TEST_F(Attacks, PieceAttacksSquare) {
    struct Case {
        const char* fen;
        int type;
        int color;
        const char* from;
        const char* to;
        int expected;
    };
    // A line piece attacks the first occupied square in its way, whatever the colour there, but
    // nothing behind it: the rook on a1 reaches a4 with either pawn on it, and not a8. Squares run
    // from a8 = 0 to h1 = 63, so some cases probe the board edge: from b1 (57), h3 (47) and h1
    // (63) are 10 and 6 away, knight steps by number only, and a king on a1 (56) must not reach h2
    // (55).
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/R3K3 w", ROOK, WHITE, "a1", "a8", 1},
        {"4k3/8/8/8/P7/8/8/R3K3 w", ROOK, WHITE, "a1", "a8", 0},
        {"4k3/8/8/8/p7/8/8/R3K3 w", ROOK, WHITE, "a1", "a8", 0},
        {"4k3/8/8/8/P7/8/8/R3K3 w", ROOK, WHITE, "a1", "a4", 1},
        {"4k3/8/8/8/p7/8/8/R3K3 w", ROOK, WHITE, "a1", "a4", 1},
        {"4k3/8/8/8/8/8/8/R3K3 w", ROOK, WHITE, "a1", "a1", 0},
        {"4k3/8/8/8/8/8/8/R3K3 w", ROOK, WHITE, "a1", "b2", 0},
        {"4k3/8/8/8/8/8/8/R3K3 w", ROOK, WHITE, "a1", "d1", 1},
        {"4k3/8/8/8/8/8/8/R3K3 w", ROOK, WHITE, "a1", "f1", 0},
        {"4k3/8/8/8/4P3/8/8/4K3 w", PAWN, WHITE, "e4", "d5", 1},
        {"4k3/8/8/8/4P3/8/8/4K3 w", PAWN, WHITE, "e4", "f5", 1},
        {"4k3/8/8/8/4P3/8/8/4K3 w", PAWN, WHITE, "e4", "d3", 0},
        {"4k3/8/8/8/4P3/8/8/4K3 w", PAWN, WHITE, "e4", "f3", 0},
        {"4k3/8/8/8/4P3/8/8/4K3 w", PAWN, WHITE, "e4", "e5", 0},
        {"4k3/8/8/4p3/8/8/8/4K3 w", PAWN, BLACK, "e5", "d4", 1},
        {"4k3/8/8/4p3/8/8/8/4K3 w", PAWN, BLACK, "e5", "f4", 1},
        {"4k3/8/8/4p3/8/8/8/4K3 w", PAWN, BLACK, "e5", "d6", 0},
        {"4k3/8/8/4p3/8/8/8/4K3 w", PAWN, BLACK, "e5", "e4", 0},
        {"4k3/8/8/8/8/8/8/1N2K3 w", KNIGHT, WHITE, "b1", "a3", 1},
        {"4k3/8/8/8/8/8/8/1N2K3 w", KNIGHT, WHITE, "b1", "c3", 1},
        {"4k3/8/8/8/8/8/8/1N2K3 w", KNIGHT, WHITE, "b1", "d2", 1},
        {"4k3/8/8/8/8/8/8/1N2K3 w", KNIGHT, WHITE, "b1", "h2", 0},
        {"4k3/8/8/8/8/8/8/1N2K3 w", KNIGHT, WHITE, "b1", "h3", 0},
        {"4k3/8/8/8/8/8/8/1N2K3 w", KNIGHT, WHITE, "b1", "h1", 0},
        {"4k3/8/8/8/8/8/8/4K2Q w", QUEEN, WHITE, "h1", "a2", 0},
        {"4k3/8/8/8/8/8/8/4K2Q w", QUEEN, WHITE, "h1", "a8", 1},
        {"4k3/8/8/8/8/8/8/4K2Q w", QUEEN, WHITE, "h1", "h8", 1},
        {"4k3/8/8/8/8/8/8/4K2Q w", QUEEN, WHITE, "h1", "f1", 1},
        {"4k3/8/8/8/8/8/8/4K2Q w", QUEEN, WHITE, "h1", "d1", 0},
        {"4k3/8/8/8/8/8/8/4K2Q w", QUEEN, WHITE, "h1", "g3", 0},
        {"4k3/8/8/8/3n4/8/8/B3K3 w", BISHOP, WHITE, "a1", "d4", 1},
        {"4k3/8/8/8/3n4/8/8/B3K3 w", BISHOP, WHITE, "a1", "e5", 0},
        {"4k3/8/8/8/8/8/8/4K3 w", KING, WHITE, "e1", "f2", 1},
        {"4k3/8/8/8/8/8/8/4K3 w", KING, WHITE, "e1", "e3", 0},
        {"4k3/8/8/8/8/8/8/K7 w", KING, WHITE, "a1", "h2", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.from + " " + c.to);
        ASSERT_EQ(setupFromFen(c.fen), 1);
        EXPECT_EQ(pieceAttacksSquare(c.type, c.color, squareOf(c.from), squareOf(c.to)), c.expected);
    }
}

TEST_F(Attacks, SquareAttackedBySkipsCapturedPieces) {
    ASSERT_EQ(setupFromFen("4k3/8/8/8/8/8/1b6/R3K3 b - -"), 1);
    EXPECT_EQ(squareAttackedBy(squareOf("a5"), WHITE), 1);
    EXPECT_EQ(squareAttackedBy(squareOf("b5"), WHITE), 0);
    EXPECT_EQ(squareAttackedBy(squareOf("e1"), BLACK), 0);
    makeMove(encodeMove(squareOf("b2"), squareOf("a1"), BISHOP, MOVE_CAPTURE));
    // Slot 0 is the rook's, as the first white piece in the FEN, and -1 marks it as captured. The
    // dead slot must give no attacks, while the king in slot 1 behind it still covers d1.
    ASSERT_EQ(position.slotSquare[0], -1);
    EXPECT_EQ(squareAttackedBy(squareOf("a5"), WHITE), 0);
    EXPECT_EQ(squareAttackedBy(squareOf("a1"), WHITE), 0);
    EXPECT_EQ(squareAttackedBy(squareOf("b2"), WHITE), 0);
    EXPECT_EQ(squareAttackedBy(squareOf("d1"), WHITE), 1);
}

TEST_F(Attacks, SideToMoveInCheck) {
    ASSERT_EQ(setupFromFen(START_FEN), 1);
    EXPECT_EQ(sideToMoveInCheck(), 0);
    makeMove(encodeMove(squareOf("e2"), squareOf("e4"), PAWN, 0));
    makeMove(encodeMove(squareOf("f7"), squareOf("f6"), PAWN, 0));
    EXPECT_EQ(sideToMoveInCheck(), 0);
    // The two pawn moves opened both e2 for the queen and the line h5-g6-f7-e8. Each makeMove
    // passes the turn, so the king now tested is Black's.
    makeMove(encodeMove(squareOf("d1"), squareOf("h5"), QUEEN, 0));
    EXPECT_EQ(position.side, BLACK);
    EXPECT_EQ(sideToMoveInCheck(), 1);
}

// The bitboard tests give the answers of the ray walk over the piece lists: every square and colour, and
// every piece against every square, at every node of the reference trees (one ply less deep) and in the
// positions that illegal moves lead to.
TEST_F(Attacks, AgreeWithTheRayWalkOverWholeTrees) {
    for (const ReferenceTree& tree : REFERENCE_TREES) {
        SCOPED_TRACE(tree.fen);
        ASSERT_EQ(setupFromFen(tree.fen), 1);
        int nodes = 0;
        std::string firstDifference;
        auto visit = [&] {
            ++nodes;
            const Position& p = position;
            // Keeps only the first mismatch and its node, so a fault gives one message per tree
            // instead of one for every later square.
            auto differ = [&](const std::string& what) {
                if (firstDifference.empty()) firstDifference = what + " at node " + std::to_string(nodes);
            };
            for (int color = WHITE; color <= BLACK; ++color) {
                for (int sq = 0; sq < 64; ++sq) {
                    if (squareAttackedBy(sq, color) != referenceSquareAttackedBy(sq, color))
                        differ("squareAttackedBy " + std::to_string(sq) + " " + std::to_string(color));
                }
                for (int slot = p.slotFirst[color]; slot <= p.slotLast[color]; ++slot) {
                    const int from = p.slotSquare[slot];
                    // A captured piece leaves -1 in its slot inside the range, and board must not
                    // be indexed with that.
                    if (from < 0) continue;
                    for (int to = 0; to < 64; ++to) {
                        if (pieceAttacksSquare(p.board[from], color, from, to) !=
                            referencePieceAttacksSquare(p.board[from], color, from, to))
                            differ("pieceAttacksSquare " + std::to_string(from) + " " + std::to_string(to));
                    }
                }
            }
            if (sideToMoveInCheck() != referenceSquareAttackedBy(p.kingSquare[p.side], p.xside))
                differ("sideToMoveInCheck");
        };
        walkReferenceTree(tree.depth, true, visit);
        EXPECT_EQ(firstDifference, "");
        // A walk that stopped at the root would compare very little and could still pass.
        EXPECT_GT(nodes, 1);
    }
}

// The distance is the larger of the file and rank differences: b1 to c3 is 1 file and 2 ranks, so
// 2, and h1 to a2 is 7 files and 1 rank, so 7.
TEST(SquareDistance, KingDistance) {
    EXPECT_EQ(squareDistance(squareOf("a1"), squareOf("h8")), 7);
    EXPECT_EQ(squareDistance(squareOf("e4"), squareOf("e4")), 0);
    EXPECT_EQ(squareDistance(squareOf("b1"), squareOf("c3")), 2);
    EXPECT_EQ(squareDistance(squareOf("h1"), squareOf("a2")), 7);
}

}  // namespace
