#include "search/ordering.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "book/store.h"
#include "movegen/moves.h"
#include "position/attacks.h"
#include "position/make_move.h"
#include "position/move_text.h"
#include "position/position.h"
#include "position/setup.h"
#include "search/bench.h"
#include "search/clock.h"
#include "search/root.h"
#include "tests/search/ordering_reference.h"

namespace {

class Ordering : public ::testing::Test {
protected:
    void SetUp() override {
        clearHistoryTable();
        for (int i = 0; i < PLY_ENTRIES; ++i) killer1[i] = killer2[i] = 0;
    }
    void TearDown() override {
        clearHistoryTable();
        searchPly = 0;
    }
};

// Scores one move as the only entry of the list of ply 0.
int scoreOne(Move m, Move hashMove = 0, Move killerA = 0, Move killerB = 0, Move pvMove = 0,
             Move olderPv = 0) {
    moveList[0] = m;
    scoreMoves(hashMove, killerA, killerB, pvMove, olderPv, 0, 0);
    return moveScore[0];
}

// Squares by name for readability: row 0 is the 8th rank.
constexpr int sq(char file, int rank) { return (8 - rank) * 8 + (file - 'a'); }

const Move PAWN_TAKES_KNIGHT = encodeMove(sq('e', 4), sq('d', 5), PAWN, MOVE_CAPTURE);
const Move QUIET_KNIGHT = encodeMove(sq('g', 1), sq('f', 3), KNIGHT, 0);
const Move OTHER_QUIET = encodeMove(sq('b', 1), sq('c', 3), KNIGHT, 0);

struct ScoreCase {
    const char* name;
    const char* fen;
    Move move;
    Move hashMove, killerA, killerB, pvMove, olderPv;
    int score;
};

const ScoreCase SCORE_CASES[] = {
    {"pawn takes an undefended knight", "4k3/8/8/3n4/4P3/8/8/4K3 w - -", PAWN_TAKES_KNIGHT, 0, 0, 0, 0, 0,
     10356},
    {"queen takes a pawn that a pawn defends", "4k3/8/2p5/3p4/8/8/8/3QK3 w - -",
     encodeMove(sq('d', 1), sq('d', 5), QUEEN, MOVE_CAPTURE), 0, 0, 0, 0, 0, 8992},
    {"bishop takes a knight that a pawn defends", "4k3/8/2p5/3n4/8/5B2/8/4K3 w - -",
     encodeMove(sq('f', 3), sq('d', 5), BISHOP, MOVE_CAPTURE), 0, 0, 0, 0, 0, 9994},
    {"knight takes a bishop that a pawn defends", "4k3/8/2p5/3b4/8/4N3/8/4K3 w - -",
     encodeMove(sq('e', 3), sq('d', 5), KNIGHT, MOVE_CAPTURE), 0, 0, 0, 0, 0, 10015},
    {"rook takes a rook-defended pawn with a rook behind it", "4k3/r7/8/p7/8/8/R7/R3K3 w - -",
     encodeMove(sq('a', 2), sq('a', 5), ROOK, MOVE_CAPTURE), 0, 0, 0, 0, 0, 10103},
    {"rook takes a rook-defended pawn alone", "4k3/r7/8/p7/8/8/R7/4K3 w - -",
     encodeMove(sq('a', 2), sq('a', 5), ROOK, MOVE_CAPTURE), 0, 0, 0, 0, 0, 9563},
    {"en passant", "4k3/8/8/3pP3/8/8/8/4K3 w - d6",
     encodeMove(sq('e', 5), sq('d', 6), PAWN, MOVE_EP | MOVE_CAPTURE), 0, 0, 0, 0, 0, 10200},
    {"quiet queen promotion", "4k3/P7/8/8/8/8/8/4K3 w - -",
     encodeMove(sq('a', 7), sq('a', 8), QUEEN, MOVE_PROMOTION), 0, 0, 0, 0, 0, 11110},
    {"capture that is also the first killer", "4k3/8/8/3n4/4P3/8/8/4K3 w - -", PAWN_TAKES_KNIGHT, 0,
     PAWN_TAKES_KNIGHT, 0, 0, 0, 10456},
    {"hash move beats the first killer", START_FEN, QUIET_KNIGHT, QUIET_KNIGHT, QUIET_KNIGHT, 0, 0, 0, 22220},
    {"first killer", START_FEN, QUIET_KNIGHT, OTHER_QUIET, QUIET_KNIGHT, 0, 0, 0, 10100},
    {"second killer", START_FEN, QUIET_KNIGHT, 0, OTHER_QUIET, QUIET_KNIGHT, 0, 0, 10030},
    {"current line move", START_FEN, QUIET_KNIGHT, 0, 0, 0, QUIET_KNIGHT, 0, 10020},
    {"older line move", START_FEN, QUIET_KNIGHT, 0, 0, 0, OTHER_QUIET, QUIET_KNIGHT, 10010},
    {"quiet move without standing", START_FEN, QUIET_KNIGHT, OTHER_QUIET, OTHER_QUIET, OTHER_QUIET,
     OTHER_QUIET, OTHER_QUIET, 0},
};

TEST_F(Ordering, ScoresMovesByBand) {
    for (const ScoreCase& c : SCORE_CASES) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(setupFromFen(c.fen), 1);
        EXPECT_EQ(scoreOne(c.move, c.hashMove, c.killerA, c.killerB, c.pvMove, c.olderPv), c.score);
        EXPECT_EQ(positionIsConsistent(), 1);  // the exchange marks are all taken back
    }
}

TEST_F(Ordering, QuietMoveWithoutStandingScoresItsHistoryCounter) {
    ASSERT_EQ(setupFromFen(START_FEN), 1);
    historyTable[position.slotAt[sq('g', 1)]][sq('f', 3)] = 57;
    EXPECT_EQ(scoreOne(QUIET_KNIGHT), 57);
    EXPECT_EQ(scoreOne(OTHER_QUIET), 0);
}

TEST_F(Ordering, SelectionTakesHighestScoreFirstAndNearestAmongEquals) {
    const Move a = QUIET_KNIGHT, b = OTHER_QUIET, z = encodeMove(sq('e', 2), sq('e', 4), PAWN, 0);
    moveList[0] = a;
    moveScore[0] = 5;
    moveList[1] = b;
    moveScore[1] = 5;
    moveList[2] = z;
    moveScore[2] = 9;
    EXPECT_EQ(selectNextMove(0, 3), z);
    EXPECT_EQ(selectNextMove(1, 3), b);
    EXPECT_EQ(selectNextMove(2, 3), a);
    EXPECT_EQ(moveScore[0], 9);
    EXPECT_EQ(moveScore[2], 5);
}

// The selection takes the first entry of the highest score, and the swaps it leaves decide the ties that
// follow: compared with the plain selection sort over lists of every length, at several offsets.
TEST_F(Ordering, SelectionMatchesTheEntryByEntryScanOnListsWithManyTies) {
    uint32_t state = 12345;
    auto next = [&state] { return state = state * 1103515245u + 12345u; };
    for (int first : {0, 1, 2, 3, 517}) {
        for (int count = 1; count <= 70; ++count) {
            const int end = first + count;
            std::vector<Move> moves(count);
            std::vector<int32_t> scores(count);
            for (int k = 0; k < count; ++k) {
                moves[k] = static_cast<Move>(k + 1);
                // Few distinct values, negative ones and the extremes among them, so ties are everywhere.
                const int32_t pool[] = {INT32_MIN, -12220, -1, 0, 3, 10000, 22220, INT32_MAX};
                scores[k] = pool[(next() >> 16) % (count % 3 == 0 ? 3 : 8)];
            }
            std::vector<Move> expected = moves;
            std::vector<int32_t> expectedScores = scores;
            for (int i = 0; i < count; ++i) {
                int best = i;
                for (int j = i + 1; j < count; ++j)
                    if (expectedScores[j] > expectedScores[best]) best = j;
                std::swap(expected[i], expected[best]);
                std::swap(expectedScores[i], expectedScores[best]);
            }
            std::copy(moves.begin(), moves.end(), moveList + first);
            std::copy(scores.begin(), scores.end(), moveScore + first);
            for (int i = first; i < end; ++i) {
                ASSERT_EQ(selectNextMove(i, end), expected[i - first]) << "first " << first << " count " << count;
                ASSERT_EQ(moveScore[i], expectedScores[i - first]);
            }
        }
    }
}

TEST_F(Ordering, HistoryCounterGrowsByOneOrFiveForMatesAndStopsAt10000) {
    ASSERT_EQ(setupFromFen(START_FEN), 1);
    int32_t& counter = historyTable[position.slotAt[sq('g', 1)]][sq('f', 3)];
    updateKillersAndHistory(QUIET_KNIGHT, 0, 50);
    EXPECT_EQ(counter, 1);
    updateKillersAndHistory(QUIET_KNIGHT, 0, 999901);
    EXPECT_EQ(counter, 6);
    counter = 9999;
    updateKillersAndHistory(QUIET_KNIGHT, 0, 999950);
    EXPECT_EQ(counter, 10000);
    halveHistoryTable();
    EXPECT_EQ(counter, 5000);
}

TEST_F(Ordering, KillersShiftAndSkipMovesOntoTheSquareOfThePreviousMove) {
    ASSERT_EQ(setupFromFen(START_FEN), 1);
    searchPly = 3;
    updateKillersAndHistory(QUIET_KNIGHT, 0, 10);
    updateKillersAndHistory(OTHER_QUIET, 0, 10);
    EXPECT_EQ(killer1[3], OTHER_QUIET);
    EXPECT_EQ(killer2[3], QUIET_KNIGHT);
    updateKillersAndHistory(OTHER_QUIET, 0, 10);  // already the first killer: nothing shifts
    EXPECT_EQ(killer2[3], QUIET_KNIGHT);
    const Move replyOntoF3 = encodeMove(sq('g', 8), sq('f', 3), KNIGHT, 0);
    const Move e2e4 = encodeMove(sq('e', 2), sq('e', 4), PAWN, 0);
    updateKillersAndHistory(e2e4, replyOntoF3, 10);          // different destination: becomes a killer
    updateKillersAndHistory(QUIET_KNIGHT, replyOntoF3, 10);  // recapture square: not a killer
    EXPECT_EQ(killer1[3], e2e4);
    EXPECT_EQ(killer2[3], OTHER_QUIET);
}

// Compares the search's scoring and exchange evaluation with the reference at every node of the legal
// tree below the set-up position: every capture through both the scoring window and a full window (so
// that deep exchanges run to the end), and the whole list's scores with hints and history in play.
class OrderingTree : public Ordering {
protected:
    void walk(int depth) {
        if (!generateMoves()) return;
        const int first = moveStart[searchPly];
        const int end = moveStart[searchPly + 1];
        if (end == first) return;
        compareExchanges(first, end);
        compareScores(first, end);
        compareSelections(first, end);
        if (depth <= 1) return;
        for (int i = first; i < end; ++i) {
            const Move m = moveList[i];
            makeMove(m);
            if (!squareAttackedBy(position.kingSquare[position.xside], position.side)) walk(depth - 1);
            unmakeMove(m);
        }
    }

    // A fixed pseudo-random history, so that quiet moves get varied counters (not the engine's rand()).
    void fillHistory() {
        uint32_t state = 12345;
        for (auto& row : historyTable) {
            for (int32_t& counter : row) {
                state = state * 1103515245u + 12345u;
                counter = static_cast<int32_t>((state >> 8) % 10001);
            }
        }
    }

    void compareExchanges(int first, int end) {
        for (int i = first; i < end; ++i) {
            const Move m = moveList[i];
            if (!(m & MOVE_CAPTURE) || (m & MOVE_EP)) continue;
            const int from = moveFrom(m), to = moveTo(m), t = movePiece(m), side = position.side;
            const int v = pieceValue[position.board[to]];
            const int windows[2][2] = {{-v, pieceValue[t] - v}, {-1000000, 1000000}};
            for (const auto& window : windows) {
                const int alpha = window[0], beta = window[1];
                int32_t gained[2], expectedGained[2];
                gained[side] = expectedGained[side] = v;
                gained[side ^ 1] = expectedGained[side ^ 1] = 0;
                position.colorAt[from] = NO_COLOR;
                const int expected = referenceExchangeValue(alpha, beta, to, side ^ 1, t, expectedGained);
                const int got = exchangeValue(alpha, beta, to, side ^ 1, t, gained);
                position.colorAt[from] = side;
                if (got != expected || gained[0] != expectedGained[0] || gained[1] != expectedGained[1]) {
                    ADD_FAILURE() << "exchange of move " << m << " window " << alpha << " " << beta << ": "
                                  << got << " expected " << expected << " in " << position.setupText;
                    return;
                }
            }
        }
    }

    // The selection over scores whose exchanges wait takes the moves in the order, at the places and with
    // the scores of the selection over full scores; the list is left as it was found.
    void compareSelections(int first, int end) {
        const std::vector<Move> list(moveList + first, moveList + end);
        const int count = end - first;
        auto hint = [&](int k) { return count > k ? moveList[first + (k * 5 + 1) % count] : Move{0}; };
        const Move hashMove = hint(0), killerA = hint(1), killerB = hint(2), pvMove = hint(3),
                   older = hint(4);
        scoreMoves(hashMove, killerA, killerB, pvMove, older, first, end - 1);
        std::vector<std::pair<Move, int32_t>> expected;
        for (int i = first; i < end; ++i) expected.emplace_back(selectNextMove(i, end), moveScore[i]);
        const std::vector<Move> expectedList(moveList + first, moveList + end);
        std::copy(list.begin(), list.end(), moveList + first);
        scoreMovesForSelection(hashMove, killerA, killerB, pvMove, older, first, end - 1);
        std::vector<std::pair<Move, int32_t>> got;
        for (int i = first; i < end; ++i) got.emplace_back(selectNextScoredMove(i, end), moveScore[i]);
        const std::vector<Move> gotList(moveList + first, moveList + end);
        std::copy(list.begin(), list.end(), moveList + first);
        if (got != expected || gotList != expectedList)
            ADD_FAILURE() << "selection differs in " << position.setupText << " at ply " << searchPly;
    }

    void compareScores(int first, int end) {
        int32_t colorsBefore[64];
        std::memcpy(colorsBefore, position.colorAt, sizeof colorsBefore);
        const int count = end - first;
        auto hint = [&](int k) { return count > k ? moveList[first + (k * 7) % count] : Move{0}; };
        const Move hashMove = hint(0), killerA = hint(1), killerB = hint(2), pvMove = hint(3),
                   older = hint(4);
        referenceScoreMoves(hashMove, killerA, killerB, pvMove, older, first, end - 1);
        int32_t expected[MOVES_PER_PLY_BOUND];
        std::memcpy(expected, &moveScore[first], count * sizeof(int32_t));
        scoreMoves(hashMove, killerA, killerB, pvMove, older, first, end - 1);
        for (int i = 0; i < count; ++i) {
            if (moveScore[first + i] != expected[i]) {
                ADD_FAILURE() << "score of move " << moveList[first + i] << ": " << moveScore[first + i]
                              << " expected " << expected[i];
                return;
            }
        }
        EXPECT_EQ(std::memcmp(colorsBefore, position.colorAt, sizeof colorsBefore), 0);
    }
};

TEST_F(OrderingTree, ScoresAndExchangesMatchTheReferenceOverWholeTrees) {
    struct TreeCase {
        const char* fen;
        int depth;
    };
    const TreeCase trees[] = {
        // Batteries and x-rays on one file and one diagonal, both sides.
        {"3r2k1/3r1pb1/2q3p1/3p4/4P3/2B2N2/3R1PPP/3RQ1K1 w - -", 4},
        // Promotions with and without capture, and pawns defending the promotion squares.
        {"1n1qk2r/P1P2ppp/8/8/8/8/1p1p1PPP/R3K1N1 w Qk -", 4},
        // Kings that join in as the last attacker.
        {"8/8/3k4/3p4/2KP4/8/8/8 w - -", 6},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", 3},
        // Sliders of both colours lined up behind one another on a file and a diagonal through one square.
        {"3q2k1/3r1p2/2b1p1p1/3p4/2BPP3/2Q2N2/3R1PPP/3R2K1 w - -", 3},
        // A king in front of its own rook and queen on a file: they attack through it once it is used.
        {"8/8/2k5/3r4/3p4/3K4/3R4/3Q4 w - -", 4},
        // Two knights and two rooks of one side aimed at one square: the piece list decides between them.
        {"4k3/8/2n1n3/3p4/1N3N2/8/3R4/3R2K1 w - -", 4},
    };
    fillHistory();
    for (const TreeCase& c : trees) {
        SCOPED_TRACE(c.fen);
        ASSERT_EQ(setupFromFen(c.fen), 1);
        walk(c.depth);
    }
    for (int i = 0; i < benchPositionCount; ++i) {
        SCOPED_TRACE(benchPositions[i]);
        ASSERT_EQ(setupFromFen(benchPositions[i]), 1);
        walk(3);
    }
}

// The x87 build forms a few evaluation quotients in extended precision, so some of its trees differ.
#if defined(__i386__)
constexpr bool X87_EVALUATION = true;
#else
constexpr bool X87_EVALUATION = false;
#endif

// Whole searches: every node's move order feeds the node counts, the move and the score of a fixed-depth
// search, so a selection that took one move in another place would change them. The expected values come
// from the straightforward exchange, which looks for the least valuable attacker afresh at every step, and
// the scoring without shortcuts; positions rich in exchanges, promotions and mates, beyond the bench's.
TEST_F(Ordering, FixedDepthSearchesMatchTheRecordedTrees) {
    struct SearchCase {
        const char* fen;
        int depth;
        uint64_t nodes;
        uint64_t x87Nodes;  // the 32-bit x86 build's count
        const char* move;
        int score;
    };
    const SearchCase cases[] = {
        {"3r2k1/3r1pb1/2q3p1/3p4/4P3/2B2N2/3R1PPP/3RQ1K1 w - -", 6, 76831, 76822, "c3g7", 785},
        {"1n1qk2r/P1P2ppp/8/8/8/8/1p1p1PPP/R3K1N1 w Qk -", 6, 69979, 69987, "e1e2", -1424},
        {"8/8/3k4/3p4/2KP4/8/8/8 w - -", 6, 1505, 1505, "c4b5", -1},
        {"2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - -", 6, 12132, 12132, "g3g6", 999996},
        {"r1b1k2r/ppppnppp/2n2q2/2b5/3NP3/2P1B3/PP3PPP/RN1QKB1R w KQkq -", 6, 204114, 204113, "b1a3", 9},
        {"r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq -", 6, 2039, 2039, "d5f6", 999996},
        {"1k1r4/pp1b1R2/3q2pp/4p3/2B5/4Q3/PPP2B2/2K5 b - -", 6, 6902, 6902, "d6d1", 999994},
        {"3rr1k1/pp3pp1/1qn2np1/8/3p4/PP1R1P2/2P1NQPP/R1B3K1 b - -", 6, 134260, 134260, "b6c5", -2},
        {"q3k3/1q6/8/8/8/8/6Q1/3QK3 b - -", 6, 345869, 387394, "b7g2", 1174},
        {"r1bqr1k1/pp1n1ppp/2pb4/3p4/3P1B2/2NBPN2/PP3PPP/R2QK2R w KQ -", 6, 189115, 189115, "f4d6", 798},
        {"3q2k1/3r1p2/2b1p1p1/3p4/2BPP3/2Q2N2/3R1PPP/3R2K1 w - -", 5, 36589, 36595, "e4d5", 1074},
        {"8/8/2k5/3r4/3p4/3K4/3R4/3Q4 w - -", 5, 86801, 86801, "d1a4", 1296},
        {"4k3/8/2n1n3/3p4/1N3N2/8/3R4/3R2K1 w - -", 5, 28066, 28066, "f4e6", 1199},
    };
    const int32_t savedThinking = thinkingOutput;
    const int32_t savedBudget = timeBudget;
    const int32_t savedExtension = budgetExtension;
    thinkingOutput = 0;
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.fen);
        ASSERT_EQ(setupFromFen(c.fen), 1);
        storeClear();
        timeBudget = INT32_MAX;
        budgetExtension = 0;
        SearchResult result;
        ASSERT_EQ(think(&result, c.depth, 0), 1);
        char text[8];
        EXPECT_EQ(nodeCount, X87_EVALUATION ? c.x87Nodes : c.nodes);
        EXPECT_STREQ(moveToText(result.move, text), c.move);
        EXPECT_EQ(result.score, c.score);
    }
    thinkingOutput = savedThinking;
    timeBudget = savedBudget;
    budgetExtension = savedExtension;
    storeClear();
}

}  // namespace
