#include "movegen/legal.h"

#include <gtest/gtest.h>

#include "movegen/moves.h"
#include "position/setup.h"
#include "tests/movegen/move_list_text.h"
#include "tests/movegen/reference_movegen.h"

using Legal = MoveListTest;

const Move WHITE_OO = encodeMove(SQ_E1, 62, KING, MOVE_OO);
const Move WHITE_OOO = encodeMove(SQ_E1, 58, KING, MOVE_OOO);
const Move BLACK_OO = encodeMove(SQ_E8, 6, KING, MOVE_OO);
const Move BLACK_OOO = encodeMove(SQ_E8, 2, KING, MOVE_OOO);

static bool listHas(Move m) {
    for (int i = moveStart[searchPly]; i < moveStart[searchPly + 1]; ++i)
        if (moveList[i] == m) return true;
    return false;
}

struct CastlingCase {
    const char* fen;
    Move move;
    int legal;
};

// Every castling here is in the pseudo-legal list; only the squares the king stands on, crosses and
// reaches count against it.
const CastlingCase CASTLINGS[] = {
    {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", WHITE_OO, 1},
    {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", WHITE_OOO, 1},
    {"4k3/8/8/8/8/8/6b1/4K2R w K - 0 1", WHITE_OO, 0},    // f1 attacked
    {"4k1r1/8/8/8/8/8/8/R3K2R w KQ - 0 1", WHITE_OO, 0},  // g1 attacked
    {"4k1r1/8/8/8/8/8/8/R3K2R w KQ - 0 1", WHITE_OOO, 1},
    {"4k3/8/8/8/4r3/8/8/R3K2R w KQ - 0 1", WHITE_OO, 0},  // in check
    {"4k3/8/8/8/4r3/8/8/R3K2R w KQ - 0 1", WHITE_OOO, 0},
    {"1r2k3/8/8/8/8/8/8/R3K3 w Q - 0 1", WHITE_OOO, 1},   // only the rook crosses b1
    {"2r1k3/8/8/8/8/8/8/R3K3 w Q - 0 1", WHITE_OOO, 0},   // c1 attacked
    {"3rk3/8/8/8/8/8/8/R3K3 w Q - 0 1", WHITE_OOO, 0},    // d1 attacked
    {"r3k2r/8/4N3/8/8/8/8/4K3 b kq - 0 1", BLACK_OO, 0},  // the knight covers f8 and d8
    {"r3k2r/8/4N3/8/8/8/8/4K3 b kq - 0 1", BLACK_OOO, 0},
    {"r3k2r/1P6/8/8/8/8/8/4K3 b kq - 0 1", BLACK_OOO, 0},  // the pawn covers c8
    {"r3k2r/1P6/8/8/8/8/8/4K3 b kq - 0 1", BLACK_OO, 1},
    {"r3k3/P7/8/8/8/8/8/4K3 b q - 0 1", BLACK_OOO, 1},  // b8 may be attacked
};

TEST_F(Legal, CastlingChecksTheKingsSquares) {
    for (const CastlingCase& c : CASTLINGS) {
        SCOPED_TRACE(c.fen);
        ASSERT_EQ(setupFromFen(c.fen), 1);
        EXPECT_EQ(castlingIsLegal(c.move), c.legal);
        ASSERT_EQ(generateMoves(), 1);
        EXPECT_TRUE(listHas(c.move));
        ASSERT_EQ(generateLegalMoves(), 1);
        EXPECT_EQ(listHas(c.move), c.legal == 1);
    }
}

TEST_F(Legal, CastlingNeedsRightsAndBoard) {
    struct Case {
        const char* fen;
        Move move;
    };
    const Case CASES[] = {
        {"4k3/8/8/8/8/8/8/R3K2R w - - 0 1", WHITE_OO},                         // no right
        {"4k3/8/8/8/8/8/8/R3K2Q w K - 0 1", WHITE_OO},                         // a queen in the corner
        {"4k3/8/8/8/8/8/8/RN2K3 w Q - 0 1", WHITE_OOO},                        // b1 occupied
        {"4k3/8/8/8/8/8/8/R4K1R w KQ - 0 1", WHITE_OO},                        // king not on e1
        {"r3k2r/8/8/8/8/8/8/4K3 w kq - 0 1", BLACK_OO},                        // not the side to move
        {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", encodeMove(SQ_E1, 61, KING, 0)},  // not a castling
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.fen);
        ASSERT_EQ(setupFromFen(c.fen), 1);
        EXPECT_EQ(castlingIsLegal(c.move), 0);
    }
}

struct LegalCase {
    const char* fen;
    const char* moves;
};

constexpr LegalCase LEGAL_LISTS[] = {
    // The pinned knight has no move; the king does not step into the rook's file.
    {"4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1", "e1d2 e1f2 e1d1 e1f1"},
    // The pinned rook keeps the moves along the pin, in generator order, between dropped ones.
    {"4k3/4r3/8/8/8/8/4R3/4K3 w - - 0 1", "e2e3 e2e4 e2e5 e2e6 e2e7 e1d2 e1f2 e1d1 e1f1"},
    // Kings never stand next to each other.
    {"8/8/8/3k4/8/3K4/8/8 w - - 0 1", "d3c3 d3e3 d3c2 d3d2 d3e2"},
    // Taking en passant would clear the rank between the king and the rook.
    {"8/8/8/K1pP3r/8/8/8/7k w - c6 0 1", "a5a6 a5b6 a5b5 a5a4 d5d6"},
    // Taking en passant removes the checking pawn.
    {"8/8/8/4k3/3Pp3/8/8/4K3 b - d3 0 1", "e4d3 e5d4 e5d6 e5e6 e5f6 e5d5 e5f5 e5f4"},
    // Checkmate and stalemate: an empty list.
    {"7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", ""},
    {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", ""},
};

TEST_F(Legal, KeepsTheLegalMovesInOrder) {
    for (const LegalCase& c : LEGAL_LISTS) {
        SCOPED_TRACE(c.fen);
        ASSERT_EQ(setupFromFen(c.fen), 1);
        ASSERT_EQ(generateLegalMoves(), 1);
        EXPECT_EQ(listText(), c.moves);
    }
}

TEST_F(Legal, PseudoLegalListHoldsTheDroppedMoves) {
    ASSERT_EQ(setupFromFen("8/8/8/K1pP3r/8/8/8/7k w - c6 0 1"), 1);
    ASSERT_EQ(generateMoves(), 1);
    EXPECT_EQ(listText(), "d5c6 a5a6 a5b6 a5b5 a5a4 a5b4 d5d6");
    EXPECT_EQ(moveList[moveStart[0]], encodeMove(27, 18, PAWN, MOVE_EP | MOVE_CAPTURE));
    ASSERT_EQ(generateLegalMoves(), 1);
    EXPECT_EQ(listText(), "a5a6 a5b6 a5b5 a5a4 d5d6");
}

// The filter that reads checks and pins from bitboards writes what the make-and-test filter writes: the
// same result and the same words over the whole range the generator filled (the legal moves in order, and
// the dropped ones behind them where the swaps left them), at every node of the reference trees and in the
// positions that illegal moves lead to (result 0 and an empty list there).
static void expectFilterMatchesMakeAndTest(int deeper) {
    int kingCaptures = 0;
    for (const ReferenceTree& tree : REFERENCE_TREES) {
        SCOPED_TRACE(tree.fen);
        ASSERT_EQ(setupFromFen(tree.fen), 1);
        int nodes = 0;
        std::string firstDifference;
        auto visit = [&] {
            ++nodes;
            const int ply = searchPly;
            const int start = moveStart[ply];
            generateMoves();
            const int generated = moveStart[ply + 1];
            const int expected = referenceGenerateLegalMoves();
            const int expectedEnd = moveStart[ply + 1];
            const std::vector<Move> want(moveList + start, moveList + generated);
            const int result = generateLegalMoves();
            const std::vector<Move> got(moveList + start, moveList + generated);
            kingCaptures += result == 0;
            if (firstDifference.empty() &&
                (result != expected || got != want || moveStart[ply + 1] != expectedEnd))
                firstDifference = "node " + std::to_string(nodes) + ": " + listText();
        };
        walkReferenceTree(tree.depth + deeper, true, visit);
        EXPECT_EQ(firstDifference, "");
    }
    EXPECT_GT(kingCaptures, 0);
}

TEST_F(Legal, FilterMatchesMakeAndTestOverWholeTrees) { expectFilterMatchesMakeAndTest(0); }
TEST_F(Legal, SlowFilterMatchesMakeAndTestOverDeeperTrees) { expectFilterMatchesMakeAndTest(1); }

// The check tests the search makes right after a move give the answers of the full attack test for every
// pseudo-legal move, castling and en passant included, at every node of the reference trees and of the
// bench positions' trees whose side to move cannot take the opposing king. The tests look only along the
// line through the king and the square the move left; the full boards of the bench positions put sliders
// behind pieces on every kind of line.
TEST_F(Legal, CheckTestsAfterAMoveMatchTheFullTestOverWholeTrees) {
    const std::vector<ReferenceTree> trees = referenceAndBenchTrees();
    int checks = 0;
    int exposures = 0;
    for (const ReferenceTree& tree : trees) {
        SCOPED_TRACE(tree.fen);
        ASSERT_EQ(setupFromFen(tree.fen), 1);
        int nodes = 0;
        std::string firstDifference;
        auto visit = [&] {
            ++nodes;
            const int ply = searchPly;
            if (!generateMoves()) return;
            const int wasInCheck =
                referenceSquareAttackedBy(position.kingSquare[position.side], position.xside);
            for (int i = moveStart[ply]; i < moveStart[ply + 1]; ++i) {
                const Move m = moveList[i];
                makeMove(m);
                const int exposed =
                    referenceSquareAttackedBy(position.kingSquare[position.xside], position.side);
                const int check =
                    referenceSquareAttackedBy(position.kingSquare[position.side], position.xside);
                exposures += exposed;
                checks += check;
                if (firstDifference.empty() &&
                    (moverKingAttackedAfter(m, wasInCheck) != exposed || moveGivesCheck(m) != check))
                    firstDifference = "node " + std::to_string(nodes) + " move " + std::to_string(m);
                unmakeMove(m);
            }
        };
        walkReferenceTree(tree.depth, true, visit);
        EXPECT_EQ(firstDifference, "");
    }
    EXPECT_GT(checks, 0);
    EXPECT_GT(exposures, 0);
}
