// The bitboard evaluation against the straightforward one (tests/eval/reference_eval.*), position by
// position over whole move trees: every node of shallow trees from the bench and perft positions, and
// long random games into the endings. Attack maps, slider scans, king safety and the evaluation itself
// must agree exactly, on every build (the x87 one included).

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>

#include "eval/attack_map.h"
#include "eval/color_pass.h"
#include "eval/evaluate.h"
#include "eval/king.h"
#include "eval/pawns.h"
#include "eval/pieces.h"
#include "eval/pst.h"
#include "movegen/legal.h"
#include "position/make_move.h"
#include "position/position.h"
#include "position/setup.h"
#include "search/bench.h"
#include "tests/eval/reference_eval.h"

namespace {

constexpr int FULL = 1000000;

// Castling both ways, promotions with and without capture, en passant, and sparse endings in which the
// lone-king rules and the pawn race apply.
constexpr const char* EXTRA_POSITIONS[] = {
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r3k2r/1b4bq/8/8/8/8/7B/R3K2R w KQkq - 0 1",
    "8/8/1k6/2b5/2pP4/8/5K2/8 b - d3 0 1",
    "8/8/8/K1pP3r/8/8/8/7k w - c6 0 1",
    "8/8/4k3/8/8/8/8/2B1KN2 w - -",
    "k7/8/8/2N5/8/8/8/4K1N1 w - -",
    "8/5k2/8/8/8/8/8/RK6 w - -",
    "8/1k5p/2p5/8/8/8/4B3/Q5K1 w - -",
    "8/P5k1/8/8/8/8/6Kp/8 w - -",
    "4k3/1P6/8/8/8/8/6p1/4K3 b - -",
    // Batteries on files and diagonals, for the x-ray counts.
    "3qk3/3r4/3r4/8/2B5/1Q6/Q7/R3K2R w - -",
    "1b2k2q/2b3r1/8/8/8/2Q5/1B3R2/B3K2R b - -",
    // Sixteen White pieces, all of which attack d4: a count of 16 wraps its field to 0, and the Black
    // passed pawn's path is read square by square.
    "k7/8/2N1N3/1NQQQN2/2Q1Q2p/1NQQKN2/2N1N3/8 b - - 0 1",
};

// A plain pawn's term as the sum of its facts against the same pawn's term by the rule as written (which
// addPawnTerm takes for a pawn outside plainPawns), each from a fresh pass; expects the attack map built.
std::string comparePawnShortcuts() {
    for (int color = WHITE; color <= BLACK; color++) {
        ColorPass fresh;
        startColorPass(fresh, color, computeKnightPawnTerm());
        for (Bitboard pawns = fresh.plainPawns; pawns;) {
            int sq = popLowestSquare(pawns);
            ColorPass shortcut = fresh;
            addPawnTerm(shortcut, sq);
            ColorPass rule = fresh;
            rule.plainPawns = 0;
            addPawnTerm(rule, sq);
            if (shortcut.acc != rule.acc) {
                return "plain pawn on square " + std::to_string(sq) + ": " + std::to_string(shortcut.acc) +
                       " instead of " + std::to_string(rule.acc);
            }
        }
    }
    return "";
}

// The first difference between the two evaluations in the current position, or an empty text.
std::string compareWithReference() {
    buildAttackMaps();
    reference::buildAttackMaps();
    for (int color = WHITE; color <= BLACK; color++) {
        Bitboard nonZero = 0;
        for (int sq = 0; sq < 64; sq++) {
            int32_t fast = attackMapEntry(color, sq);
            if (fast != reference::attackMap[color][sq]) {
                return "attackMap colour " + std::to_string(color) + " square " + std::to_string(sq) + ": " +
                       std::to_string(fast) + " instead of " +
                       std::to_string(reference::attackMap[color][sq]);
            }
            if (fast != 0) nonZero |= squareBit(sq);
            for (int type = PAWN; type <= KING; type++) {
                if (((attackedBy[color][type] >> sq) & 1) != ((fast & attackFlag[type]) != 0)) {
                    return "attackedBy colour " + std::to_string(color) + " type " + std::to_string(type) +
                           " square " + std::to_string(sq);
                }
            }
        }
        if (attackedSquares[color] != nonZero) return "attackedSquares colour " + std::to_string(color);
        for (int sq = 0; sq < 64; sq++) {
            if (((attackedTwice[color] >> sq) & 1) != (attackCount(color, sq) >= 2)) {
                return "attackedTwice colour " + std::to_string(color) + " square " + std::to_string(sq);
            }
            if (isAttacked(color, sq) && attackCountOnAttacked(color, sq) != attackCount(color, sq)) {
                return "attackCountOnAttacked colour " + std::to_string(color) + " square " +
                       std::to_string(sq);
            }
        }
    }
    std::string pawns = comparePawnShortcuts();
    if (!pawns.empty()) return pawns;
    for (int slot = 0; slot < 32; slot++) {
        int sq = position.slotSquare[slot];
        if (sq == -1) continue;
        int type = position.board[sq];
        if (type < BISHOP || type > QUEEN) continue;
        int color = position.colorAt[sq];
        int fast = sliderScan(color, type, sq);
        int expected = reference::sliderScan(color, type, sq);
        if (fast != expected) {
            return "sliderScan on square " + std::to_string(sq) + ": " + std::to_string(fast) +
                   " instead of " + std::to_string(expected);
        }
    }
    for (int color = WHITE; color <= BLACK; color++) {
        int fast = kingSafety(color);
        int expected = reference::kingSafety(color);
        if (fast != expected) {
            return "kingSafety colour " + std::to_string(color) + ": " + std::to_string(fast) +
                   " instead of " + std::to_string(expected);
        }
    }
    // A full window, then a narrow one that the cache answers, then a fresh narrow one that may take the
    // lazy exit.
    const int windows[3][2] = {{-FULL, FULL}, {-30, 30}, {-30, 30}};
    evalCache = EvalCache{};
    reference::evalCache = EvalCache{};
    for (int i = 0; i < 3; i++) {
        if (i == 2) {
            evalCache = EvalCache{};
            reference::evalCache = EvalCache{};
        }
        int fast = evaluate(windows[i][0], windows[i][1]);
        int expected = reference::evaluate(windows[i][0], windows[i][1]);
        if (fast != expected) {
            return "evaluate window " + std::to_string(windows[i][1]) + ": " + std::to_string(fast) +
                   " instead of " + std::to_string(expected);
        }
    }
    return "";
}

// The position itself and, with the other side to move, its null-move twin.
std::string compareBothSides() {
    std::string found = compareWithReference();
    if (!found.empty()) return found;
    makeMove(0);
    found = compareWithReference();
    unmakeMove(0);
    return found.empty() ? found : "after a null move: " + found;
}

// Walks every legal line of the given depth; returns the first difference with the line that led to it.
std::string walkTree(int depth, std::string line) {
    std::string found = compareBothSides();
    if (!found.empty()) return line + ": " + found;
    if (depth == 0 || !generateLegalMoves()) return "";
    for (int i = moveStart[searchPly]; i < moveStart[searchPly + 1]; i++) {
        Move m = moveList[i];
        makeMove(m);
        found = walkTree(depth - 1, line + " " + std::to_string(m));
        unmakeMove(m);
        if (!found.empty()) return found;
    }
    return "";
}

// A small generator of our own: the engine's hash keys own the standard one's sequence.
struct SplitMix {
    uint64_t state;
    uint64_t next() {
        uint64_t z = (state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
};

constexpr int RANDOM_GAME_PLIES = 90;  // stays inside the ply entries of the move stack

// Plays random legal moves, comparing at every position, and takes them all back.
std::string playRandomGame(SplitMix& random) {
    Move played[RANDOM_GAME_PLIES];
    int count = 0;
    std::string found;
    while (count < RANDOM_GAME_PLIES) {
        found = compareBothSides();
        if (!found.empty() || !generateLegalMoves()) break;
        int moves = moveStart[searchPly + 1] - moveStart[searchPly];
        if (moves == 0) break;
        Move m = moveList[moveStart[searchPly] + static_cast<int>(random.next() % moves)];
        makeMove(m);
        played[count++] = m;
    }
    if (!found.empty()) found = "after " + std::to_string(count) + " random moves: " + found;
    while (count > 0) unmakeMove(played[--count]);
    return found;
}

void expectAgreementInTrees(int depth) {
    for (int i = 0; i < benchPositionCount + static_cast<int>(std::size(EXTRA_POSITIONS)); i++) {
        const char* fen =
            i < benchPositionCount ? benchPositions[i] : EXTRA_POSITIONS[i - benchPositionCount];
        SCOPED_TRACE(fen);
        ASSERT_EQ(setupFromFen(fen), 1);
        buildPieceSquareTables();
        EXPECT_EQ(walkTree(depth, "moves"), "");
        EXPECT_EQ(searchPly, 0);
    }
}

TEST(ReferenceAgreement, EveryNodeOfShallowTrees) { expectAgreementInTrees(2); }

TEST(ReferenceAgreementSlow, EveryNodeOfDeeperTrees) { expectAgreementInTrees(3); }

TEST(ReferenceAgreement, RandomGamesIntoTheEndings) {
    SplitMix random{20261221};
    for (int i = 0; i < benchPositionCount + static_cast<int>(std::size(EXTRA_POSITIONS)); i++) {
        const char* fen =
            i < benchPositionCount ? benchPositions[i] : EXTRA_POSITIONS[i - benchPositionCount];
        SCOPED_TRACE(fen);
        for (int game = 0; game < 8; game++) {
            ASSERT_EQ(setupFromFen(fen), 1);
            buildPieceSquareTables();
            EXPECT_EQ(playRandomGame(random), "");
            EXPECT_EQ(searchPly, 0);
        }
    }
}

}  // namespace
