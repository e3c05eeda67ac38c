#include "eval/evaluate.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "eval/attack_map.h"
#include "eval/color_pass.h"
#include "eval/pst.h"
#include "movegen/legal.h"
#include "position/make_move.h"
#include "position/position.h"
#include "position/setup.h"
#include "search/bench.h"
#include "tests/position/square_of.h"
#include "tests/support/engine_run.h"

namespace {

constexpr int FULL = 1000000;

struct ScoreCase {
    const char* fen;
    int score;
};

// Pieces take their slots in the order of the FEN placement; nobody has castled.
constexpr ScoreCase REFERENCE_SCORES[] = {
    {START_FEN, -1},
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq -", 1},
    {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", -27},
    {"r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3", 0},
    {"r5k1/7p/1Rp2rp1/2Pp4/P2Qp3/4PqP1/3R1P1P/6K1 w - - 0 38", 104},
    {"6k1/5ppp/8/8/8/8/5PPP/6K1 w - -", 0},
    {"6k1/5ppp/8/3P4/8/8/5PPP/6K1 w - -", 172},
    {"8/5k2/8/8/8/8/8/RK6 w - -", 20583},
    {"8/8/4k3/8/8/8/8/2B1KN2 w - -", 910},
    {"8/8/4k3/8/8/8/4P3/4K3 w - -", -19881},
    {"8/1k5p/2p5/8/8/8/4B3/Q5K1 w - -", 1363},
    {"8/1kp4p/8/8/8/8/4B3/Q5K1 w - -", 1370},
};

class Evaluate : public ::testing::Test {
protected:
    void SetUp() override { evalCache = EvalCache{}; }  // no answer left over from another test
    void TearDown() override { searchPly = 0; }
};

TEST_F(Evaluate, ReferencePositions) {
    for (const ScoreCase& c : REFERENCE_SCORES) {
        SCOPED_TRACE(c.fen);
        ASSERT_EQ(setupFromFen(c.fen), 1);
        buildPieceSquareTables();
        EXPECT_EQ(evaluate(-FULL, FULL), c.score);
    }
}

// The legal move of ply searchPly with these squares, or 0.
static Move findLegalMove(int from, int to) {
    generateLegalMoves();
    for (int i = moveStart[searchPly]; i < moveStart[searchPly + 1]; i++) {
        if (moveFrom(moveList[i]) == from && moveTo(moveList[i]) == to) return moveList[i];
    }
    return 0;
}

TEST_F(Evaluate, SlotOrderOfPlayDiffersFromTheSetUpOfTheSamePosition) {
    ASSERT_EQ(setupFromFen(START_FEN), 1);
    buildPieceSquareTables();
    // e2e4 e7e5 g1f3 b8c6: the knights keep the slots of b1/g1 and b8/g8 that the start position gave them.
    const int moves[4][2] = {{squareOf("e2"), squareOf("e4")},
                             {squareOf("e7"), squareOf("e5")},
                             {squareOf("g1"), squareOf("f3")},
                             {squareOf("b8"), squareOf("c6")}};
    Move made[4];
    for (int i = 0; i < 4; i++) {
        made[i] = findLegalMove(moves[i][0], moves[i][1]);
        ASSERT_NE(made[i], 0u);
        makeMove(made[i]);
    }
    EXPECT_EQ(evaluate(-FULL, FULL), -1);
    for (int i = 3; i >= 0; i--) unmakeMove(made[i]);
    ASSERT_EQ(searchPly, 0);
    // The cache holds the same key and side, so it must not answer for the set-up.
    evalCache = EvalCache{};
    ASSERT_EQ(setupFromFen("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq -"), 1);
    buildPieceSquareTables();
    EXPECT_EQ(evaluate(-FULL, FULL), 0);
}

// The position after playing the moves (coordinate text, at most six) from the FEN; false when one of
// them is not legal there. The moves are left on the board.
static bool playFrom(const char* fen, const char* const* moves, Move* made, int* count) {
    *count = 0;
    if (!setupFromFen(fen)) return false;
    for (int i = 0; i < 6 && moves[i] != nullptr; i++) {
        made[*count] = findLegalMove(squareOf(moves[i]), squareOf(moves[i] + 2));
        if (made[*count] == 0) return false;
        makeMove(made[(*count)++]);
    }
    return true;
}

// Each pair reaches the same pieces on the same squares (so the same key) and evaluates differently:
// the slots come in another order, the castling rights differ, or only one line has castled. The table of
// positional scores must not answer for the second with the first one's scores.
TEST_F(Evaluate, TableTellsApartPositionsWithTheSameSquares) {
    struct Case {
        const char* what;
        const char* firstFen;
        const char* firstMoves[6];
        const char* secondFen;
        const char* secondMoves[6];
    };
    const char* const bothCastle = "r3k2r/8/8/3q4/8/Q7/8/R3K2R w KQkq -";
    const Case cases[] = {
        {"slot order",
         START_FEN,
         {"e2e4", "e7e5", "g1f3", "b8c6"},
         "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq -",
         {}},
        {"castling rights", bothCastle, {}, "r3k2r/8/8/3q4/8/Q7/8/R3K2R w KQ -", {}},
        {"castled",
         bothCastle,
         {"e1g1", "d5d6", "a3b3", "d6d5", "b3a3", "d5d6"},
         bothCastle,
         {"e1f2", "d5d6", "h1f1", "d6d5", "f2g1", "d5d6"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Move made[6];
        int count = 0;
        buildPieceSquareTables();
        ASSERT_TRUE(playFrom(c.firstFen, c.firstMoves, made, &count));
        const HashKey key = position.key;
        const int first = evaluate(-FULL, FULL);
        while (count > 0) unmakeMove(made[--count]);
        // The piece-square tables stay as built, so what the table holds stays valid.
        ASSERT_TRUE(playFrom(c.secondFen, c.secondMoves, made, &count));
        ASSERT_EQ(position.key, key);
        evalCache = EvalCache{};
        const int stored = evaluate(-FULL, FULL);
        clearEvaluationTable();
        evalCache = EvalCache{};
        const int fresh = evaluate(-FULL, FULL);
        while (count > 0) unmakeMove(made[--count]);
        EXPECT_NE(fresh, first);  // else the case shows nothing
        EXPECT_EQ(stored, fresh);
    }
}

// Pieces of other types on the same squares in the same slots have another key, which a collision of
// two keys would hide; the key is made equal by hand, as such a collision would. Every pair of types
// that the table's planes tell apart differs in one of them.
TEST_F(Evaluate, TableTellsApartPiecesOfAnotherTypeOnTheSameSquares) {
    const char* const fens[] = {
        "4k3/8/8/8/8/8/3P4/3QK3 w - -", "4k3/8/8/8/8/8/3P4/3NK3 w - -", "4k3/8/8/8/8/8/3P4/3BK3 w - -",
        "4k3/8/8/8/8/8/3P4/3RK3 w - -", "4k3/8/8/8/8/8/3B4/3QK3 w - -", "4k3/8/8/8/8/8/3N4/3RK3 w - -",
        "4k3/8/8/8/8/8/3Q4/3RK3 w - -",
    };
    buildPieceSquareTables();
    for (const char* first : fens) {
        for (const char* second : fens) {
            if (first == second) continue;
            SCOPED_TRACE(std::string(first) + " then " + second);
            ASSERT_EQ(setupFromFen(first), 1);
            const HashKey key = position.key;
            evalCache = EvalCache{};
            evaluate(-FULL, FULL);
            ASSERT_EQ(setupFromFen(second), 1);
            const HashKey secondKey = position.key;
            position.key = key;
            evalCache = EvalCache{};
            const int stored = evaluate(-FULL, FULL);
            position.key = secondKey;
            clearEvaluationTable();
            evalCache = EvalCache{};
            EXPECT_EQ(stored, evaluate(-FULL, FULL));
        }
    }
}

// Calls visit at every node of the legal-move tree of the given depth below the current position.
template <typename Visit>
void visitTree(int depth, Visit& visit) {
    visit();
    if (depth == 0 || !generateLegalMoves()) return;
    for (int i = moveStart[searchPly]; i < moveStart[searchPly + 1]; i++) {
        const Move m = moveList[i];
        makeMove(m);
        visitTree(depth - 1, visit);
        unmakeMove(m);
    }
}

// The table against no table over whole trees: the first walk evaluates every node afresh (the table
// cleared before each), the second walks the same nodes with the table kept, where transpositions and
// the repeated evaluation of each node read stored scores.
void expectStoredScoresInTrees(int depth) {
    for (int i = 0; i < benchPositionCount; i++) {
        SCOPED_TRACE(benchPositions[i]);
        ASSERT_EQ(setupFromFen(benchPositions[i]), 1);
        buildPieceSquareTables();
        std::vector<int> fresh;
        auto evaluateAfresh = [&fresh] {
            clearEvaluationTable();
            evalCache = EvalCache{};
            fresh.push_back(evaluate(-FULL, FULL));
        };
        visitTree(depth, evaluateAfresh);
        size_t node = 0;
        int differences = 0;
        auto evaluateWithTable = [&] {
            for (int repeat = 0; repeat < 2; repeat++) {
                evalCache = EvalCache{};
                if (evaluate(-FULL, FULL) != fresh[node]) differences++;
            }
            node++;
        };
        visitTree(depth, evaluateWithTable);
        EXPECT_EQ(differences, 0);
        EXPECT_EQ(searchPly, 0);
    }
}

TEST_F(Evaluate, TableGivesTheFreshScoresOverWholeTrees) { expectStoredScoresInTrees(2); }

TEST_F(Evaluate, SlowTableGivesTheFreshScoresOverDeeperTrees) { expectStoredScoresInTrees(3); }

TEST_F(Evaluate, InsufficientMaterialIsADrawWhoeverMoves) {
    const char* const fens[] = {
        "4k3/8/8/8/8/8/8/4K3 w - -",   "4k3/8/8/8/8/8/8/4K3 b - -",   "4k3/8/8/8/8/8/8/4KN2 w - -",
        "4k3/8/8/8/8/8/8/4KN2 b - -",  "4kb2/8/8/8/8/8/8/4K3 w - -",  "4kb2/8/8/8/8/8/8/4K3 b - -",
        "4k3/8/8/8/8/8/8/3NKN2 w - -", "4k3/8/8/8/8/8/8/3NKN2 b - -", "3nk3/8/8/8/8/8/8/4KB2 w - -",
    };
    for (const char* fen : fens) {
        SCOPED_TRACE(fen);
        ASSERT_EQ(setupFromFen(fen), 1);
        buildPieceSquareTables();
        EXPECT_EQ(evaluate(-FULL, FULL), 0);
    }
}

static bool cacheEquals(const EvalCache& a, const EvalCache& b) {
    return a.key == b.key && a.side == b.side && a.alpha == b.alpha && a.beta == b.beta && a.score == b.score;
}

TEST_F(Evaluate, LazyExitReturnsTheBalanceAndLeavesTheCache) {
    ASSERT_EQ(setupFromFen("r5k1/7p/1Rp2rp1/2Pp4/P2Qp3/4PqP1/3R1P1P/6K1 w - - 0 38"), 1);
    buildPieceSquareTables();
    evaluate(-FULL, FULL);
    const EvalCache before = evalCache;
    ASSERT_EQ(setupFromFen(START_FEN), 1);
    buildPieceSquareTables();
    EXPECT_EQ(evaluate(1000, 2000), 0);
    EXPECT_EQ(evaluate(-2000, -1000), 0);
    EXPECT_TRUE(cacheEquals(evalCache, before));
}

TEST_F(Evaluate, LazyMarginShrinksWithThePly) {
    ASSERT_EQ(setupFromFen(START_FEN), 1);
    buildPieceSquareTables();
    searchPly = 50;  // margin 300: 0 + 300 <= 320
    EXPECT_EQ(evaluate(320, FULL), 0);
    searchPly = 0;  // margin 350
    EXPECT_EQ(evaluate(320, FULL), -1);
}

TEST_F(Evaluate, LoneWhiteKingNeverTakesTheLazyExit) {
    ASSERT_EQ(setupFromFen("4k3/8/8/8/8/8/8/4K2q w - -"), 1);
    buildPieceSquareTables();
    int balance = position.material[WHITE] + position.pstScore[WHITE] - position.material[BLACK] -
                  position.pstScore[BLACK];
    int narrow = evaluate(-500, 500);
    evalCache = EvalCache{};
    EXPECT_EQ(narrow, evaluate(-FULL, FULL));
    EXPECT_NE(narrow, balance);
    // A lone Black king has no such margin.
    ASSERT_EQ(setupFromFen("4k3/8/8/8/8/8/8/4K2Q b - -"), 1);
    buildPieceSquareTables();
    balance = position.material[BLACK] + position.pstScore[BLACK] - position.material[WHITE] -
              position.pstScore[WHITE];
    EXPECT_EQ(evaluate(-500, 500), balance);
}

TEST_F(Evaluate, CacheAnswersWindowsInsideTheStoredOne) {
    constexpr Bitboard MARK = 0x7fff;
    ASSERT_EQ(setupFromFen(START_FEN), 1);
    buildPieceSquareTables();
    EXPECT_EQ(evaluate(-500, 500), -1);
    attackedSquares[WHITE] = MARK;
    EXPECT_EQ(evaluate(-100, 100), -1);
    EXPECT_EQ(attackedSquares[WHITE], MARK);  // no rebuild
    EXPECT_EQ(evalCache.alpha, -500);
    EXPECT_EQ(evalCache.beta, 500);
    clearEvaluationTable();  // else the table of positional scores answers without a rebuild
    EXPECT_EQ(evaluate(-FULL, FULL), -1);
    EXPECT_EQ(attackedSquares[WHITE] & MARK, 0u);  // rebuilt: White reaches none of these squares
    EXPECT_EQ(evalCache.alpha, -FULL);
    // The other side to move is another entry.
    ASSERT_EQ(setupFromFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq -"), 1);
    buildPieceSquareTables();
    EXPECT_EQ(evaluate(-100, 100), 1);
}

TEST(CommonTerm, DefenceAttackAndPiecesEnPrise) {
    struct Attacked {
        int type;
        int32_t def;
        int32_t att;
    };
    struct Case {
        const char* what;
        Attacked pieces[3];
        int count;
        int32_t acc;  // after the closing terms of the pass
    };
    const Case cases[] = {
        {"pawn defended by a pawn, attacked by a pawn", {{PAWN, ATTACK_PAWN | 1, ATTACK_PAWN | 1}}, 1, 0},
        {"pawn defended by a knight only", {{PAWN, ATTACK_KNIGHT | 1, ATTACK_KNIGHT | 1}}, 1, -3},
        {"rook attacked by a bishop", {{ROOK, ATTACK_PAWN | 1, ATTACK_BISHOP | 1}}, 1, -5},
        {"king in check by a queen", {{KING, 0, ATTACK_QUEEN | 1}}, 1, -22},
        // Two undefended knights: (-1 - 1 - 3) each, 4 for the second, (2 x 2) / 2.
        {"two pieces en prise", {{KNIGHT, 0, ATTACK_ROOK | 1}, {KNIGHT, 0, ATTACK_ROOK | 1}}, 2, -16},
        // Three: and (3 x 3) / 2 = 4.
        {"three pieces en prise",
         {{KNIGHT, 0, ATTACK_ROOK | 1}, {KNIGHT, 0, ATTACK_ROOK | 1}, {KNIGHT, 0, ATTACK_ROOK | 1}},
         3,
         -23},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(setupFromFen(START_FEN), 1);  // White has pawns: no pawnless penalty
        ColorPass pass;
        startColorPass(pass, WHITE, computeKnightPawnTerm());
        for (int i = 0; i < c.count; i++)
            addCommonTerm(pass, c.pieces[i].type, c.pieces[i].def, c.pieces[i].att);
        finishColorPass(pass);
        EXPECT_EQ(pass.acc, c.acc);
    }
}

TEST(CommonTerm, ColourWithoutPawnsLosesFour) {
    ASSERT_EQ(setupFromFen("4k3/8/8/8/8/8/8/R3K3 w - -"), 1);
    ColorPass pass;
    startColorPass(pass, WHITE, computeKnightPawnTerm());
    finishColorPass(pass);
    EXPECT_EQ(pass.acc, -4);
}

// The "score" command through the real binary: play keeps the slots the start position gave, a set-up
// gives new ones in placement order.
TEST(EvaluateEndToEnd, ScoreCommandAfterPlayAndAfterSetUp) {
    struct Case {
        const char* input;
        const char* line;
    };
    const Case cases[] = {
        {"new\nforce\ne2e4\ne7e5\ng1f3\nb8c6\nscore\nquit\n", "\n# -1\n"},
        {"setboard r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq -\nscore\nquit\n", "\n# 0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EngineDir dir;
        EngineRun run = dir.run(c.input);
        EXPECT_EQ(run.status, 0);
        EXPECT_NE(run.out.find(c.line), std::string::npos) << run.out;
    }
}

}  // namespace
