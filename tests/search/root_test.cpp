#include "search/root.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "book/store.h"
#include "movegen/legal.h"
#include "position/make_move.h"
#include "position/move_text.h"
#include "position/position.h"
#include "position/setup.h"
#include "search/alphabeta.h"
#include "search/clock.h"

namespace {

// Row 0 is the 8th rank: sq('h', 5) is 3 * 8 + 7 = 31.
constexpr int sq(char file, int rank) { return (8 - rank) * 8 + (file - 'a'); }

class Think : public ::testing::Test {
protected:
    void SetUp() override {
        storeClear();
        thinkingOutput = 0;
    }
    void TearDown() override {
        storeClear();
        thinkingOutput = 1;
        clockSource = systemClockSeconds;
        searchPly = 0;
        multiPv = 1;
        clearRootLimits();
        thinkingPrinter = printThinking;
    }
    // Sets up fen with a clock that never stops the search.
    static void setUp(const char* fen) {
        ASSERT_EQ(setupFromFen(fen), 1);
        timeBudget = INT32_MAX;
        budgetExtension = 0;
    }
};

const char* const SCHOLARS_MATE = "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq -";
const Move QUEEN_TAKES_F7 = encodeMove(sq('h', 5), sq('f', 7), QUEEN, MOVE_CAPTURE);

// The mated side stands at ply 1 and scores 1 - 999999, which is 999998 for the mover. The line
// ends with a zero move right after the mate.
TEST_F(Think, MateInOneScores999998) {
    setUp(SCHOLARS_MATE);
    SearchResult result;
    ASSERT_EQ(think(&result, 4), 1);
    EXPECT_EQ(result.move, QUEEN_TAKES_F7);
    EXPECT_EQ(result.score, MATE_AT_ONCE);
    EXPECT_EQ(result.depth, 4);
    EXPECT_EQ(result.pv[0], QUEEN_TAKES_F7);
    EXPECT_EQ(result.pv[1], 0u);
    EXPECT_EQ(searchPly, 0);
    EXPECT_EQ(positionIsConsistent(), 1);
}

TEST_F(Think, MateEndsTheIterationsFromDepthSevenOn) {
    setUp(SCHOLARS_MATE);
    SearchResult result;
    ASSERT_EQ(think(&result, 12), 1);
    // The limit was 12, so stopping at 7 shows that the mate ended the iterations.
    EXPECT_EQ(rootDepth, 7);
    EXPECT_EQ(result.depth, 7);
    EXPECT_EQ(result.score, MATE_AT_ONCE);
}

TEST_F(Think, SearchResultIsRecordedInTheStore) {
    setUp(SCHOLARS_MATE);
    SearchResult result;
    ASSERT_EQ(think(&result, 3), 1);
    // The lookup takes no position and uses the current one, so it relies on think having restored
    // the root.
    const StoredPosition* stored = storeLookup();
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->score, MATE_AT_ONCE);
    EXPECT_EQ(stored->depth, 3);
    EXPECT_EQ(stored->fromBook, 0);
}

// The rook covers g2 and h2, leaving only g1. No node is searched and nothing is stored, so score,
// depth and line stay zero.
TEST_F(Think, SingleLegalMoveIsPlayedAtOnce) {
    setUp("k7/8/8/8/8/8/1r6/7K w - -");
    SearchResult result;
    ASSERT_EQ(think(&result), 1);
    EXPECT_EQ(result.move, encodeMove(sq('h', 1), sq('g', 1), KING, 0));
    EXPECT_EQ(result.score, 0);
    EXPECT_EQ(result.depth, 0);
    EXPECT_EQ(result.elapsed, 0);
    EXPECT_EQ(result.pv[0], 0u);
    EXPECT_EQ(nodeCount, 0u);
    EXPECT_EQ(storeLookup(), nullptr);
}

TEST_F(Think, NoLegalMoveLeavesTheResultAlone) {
    const char* const positions[] = {
        "k7/8/8/8/8/8/5q2/7K w - -",    // stalemate
        "k7/8/8/8/8/5b2/6q1/7K w - -",  // checkmate
    };
    for (const char* fen : positions) {
        SCOPED_TRACE(fen);
        setUp(fen);
        SearchResult result;
        // Arbitrary markers that would be overwritten if think touched the result before returning
        // 0.
        result.move = 77;
        result.score = 55;
        EXPECT_EQ(think(&result), 0);
        EXPECT_EQ(result.move, 77u);
        EXPECT_EQ(result.score, 55);
    }
}

TEST_F(Think, ResultLineHoldsAtMostSevenMoves) {
    Move line[12];
    for (int i = 0; i < 11; ++i) line[i] = static_cast<Move>(0x1000 + i);
    line[11] = 0;
    SearchResult result;
    // Eleven moves go in; seven are kept and the eighth entry holds the terminating zero.
    setSearchResult(&result, 12, 8, 340, line[0], line);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(result.pv[i], line[i]);
    EXPECT_EQ(result.pv[7], 0u);
    EXPECT_EQ(result.score, 12);
    EXPECT_EQ(result.depth, 8);
    EXPECT_EQ(result.elapsed, 340);
    EXPECT_EQ(result.move, line[0]);
}

// Counts clock readings, despite its name: the first reading returns 1000 and later ones 1004.
int64_t frozenSeconds;
int64_t fourSecondsAfterStart() { return frozenSeconds++ == 0 ? 1000 : 1004; }

TEST_F(Think, SteadyScorePastHalfTheBudgetEndsTheSearchAfterDepthSeven) {
    // Bypasses setUp, whose INT32_MAX budget could not be half spent after 400 centiseconds.
    ASSERT_EQ(setupFromFen("8/5pk1/6p1/8/8/6P1/5PK1/8 w - -"), 1);
    // Must be zero before think reads the clock; with a leftover count the start would also read
    // 1004 and the elapsed time would be 0.
    frozenSeconds = 0;
    clockSource = fourSecondsAfterStart;  // every reading after the start is 400 centiseconds later
    SearchResult result;
    ASSERT_EQ(think(&result, 20), 1);
    EXPECT_EQ(rootDepth, 7);
    EXPECT_EQ(result.elapsed, 400);
    EXPECT_EQ(scoreIsSteady(), 1);
}

std::string moveText(Move m) {
    char text[8];
    return moveToText(m, text);
}

// 1 when every move of the line is legal in turn from the current position; the position is left alone.
bool lineIsLegal(const Move* line) {
    int played = 0;
    for (; line[played] != 0; ++played) {
        generateLegalMoves();
        bool listed = false;
        for (int i = moveStart[searchPly]; i < moveStart[searchPly + 1]; ++i)
            listed = listed || moveList[i] == line[played];
        if (!listed) break;
        makeMove(line[played]);
    }
    bool legal = line[played] == 0;
    while (played > 0) unmakeMove(line[--played]);
    return legal;
}

std::string lineText(const Move* line) {
    std::string text;
    for (int i = 0; line[i] != 0; ++i) text += moveText(line[i]) + " ";
    return text;
}

// Several lines: as many as there are moves at most, first moves all different, best first, the move
// played is the first line's, and every line is a legal sequence with the depth of its iteration.
TEST_F(Think, SeveralLinesAreBestFirstWithDistinctFirstMoves) {
    struct LinesCase {
        const char* fen;
        int lines;
        int depth;
        int expectedLines;
        const char* firstMove;  // of the best line
    };
    const LinesCase cases[] = {
        {SCHOLARS_MATE, 3, 4, 3, "h5f7"},
        {"k7/8/8/8/8/8/1r6/6K1 w - -", 5, 5, 2, nullptr},  // two king moves only
        {"r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq -", 4, 5, 4, nullptr},
    };
    for (const LinesCase& c : cases) {
        SCOPED_TRACE(c.fen);
        setUp(c.fen);
        multiPv = c.lines;
        SearchResult result;
        ASSERT_EQ(think(&result, c.depth), 1);
        ASSERT_EQ(rootLineCount, c.expectedLines);
        EXPECT_EQ(result.move, rootLines[0].moves[0]);
        EXPECT_EQ(result.score, rootLines[0].score);
        EXPECT_EQ(result.pv[0], result.move);
        if (c.firstMove != nullptr) {
            EXPECT_EQ(moveText(result.move), c.firstMove);
        }
        std::set<Move> firstMoves;
        for (int k = 0; k < rootLineCount; ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(rootLines[k].depth, c.depth);
            if (k > 0) {
                EXPECT_LE(rootLines[k].score, rootLines[k - 1].score);
            }
            firstMoves.insert(rootLines[k].moves[0]);
            EXPECT_TRUE(lineIsLegal(rootLines[k].moves)) << lineText(rootLines[k].moves);
        }
        EXPECT_EQ(static_cast<int>(firstMoves.size()), rootLineCount);
        EXPECT_EQ(searchPly, 0);
        EXPECT_EQ(positionIsConsistent(), 1);
    }
}

struct PrintedLine {
    int depth;
    int number;
    int score;
    Move first;
};
std::vector<PrintedLine> printedLines;
void capturePrintedLine(int depth, int score, int64_t, uint64_t, const uint32_t* line) {
    printedLines.push_back({depth, thinkingLineNumber, score, line[0]});
}

// A search of several lines prints each depth's lines once it is complete, numbered in score order;
// a plain search prints every new best move unnumbered.
TEST_F(Think, SeveralLinesArePrintedNumberedAtEveryDepth) {
    for (int lines : {1, 3}) {
        SCOPED_TRACE(lines);
        setUp("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq -");
        multiPv = lines;
        printedLines.clear();
        thinkingOutput = 1;
        thinkingPrinter = capturePrintedLine;
        SearchResult result;
        ASSERT_EQ(think(&result, 5), 1);
        EXPECT_EQ(thinkingLineNumber, 0);
        ASSERT_FALSE(printedLines.empty());
        if (lines == 1) {
            for (const PrintedLine& p : printedLines) EXPECT_EQ(p.number, 0);
            continue;
        }
        ASSERT_EQ(printedLines.size(), 4u * lines);  // depths 2 to 5
        for (size_t i = 0; i < printedLines.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(printedLines[i].depth, 2 + static_cast<int>(i) / lines);
            EXPECT_EQ(printedLines[i].number, 1 + static_cast<int>(i) % lines);
            if (printedLines[i].number > 1) {
                EXPECT_LE(printedLines[i].score, printedLines[i - 1].score);
                EXPECT_NE(printedLines[i].first, printedLines[i - 1].first);
            }
        }
        EXPECT_EQ(printedLines[printedLines.size() - lines].first, result.move);
    }
}

// The later lines are exact: with a mate at once and a queen left hanging, the second line of the
// position is the best reply that does not mate, scored as a search without the mate finds it.
TEST_F(Think, LaterLinesScoreWhatASearchWithoutTheEarlierMovesFinds) {
    setUp(SCHOLARS_MATE);
    multiPv = 2;
    SearchResult result;
    ASSERT_EQ(think(&result, 3), 1);
    ASSERT_EQ(rootLineCount, 2);
    EXPECT_EQ(rootLines[0].score, MATE_AT_ONCE);
    EXPECT_NE(rootLines[1].moves[0], QUEEN_TAKES_F7);
    EXPECT_LT(rootLines[1].score, MATE_AT_ONCE);

    // The same position without the mating move, in a plain search.
    multiPv = 1;
    setUp(SCHOLARS_MATE);
    ASSERT_EQ(generateLegalMoves(), 1);
    rootLimits.moveCount = 0;
    for (int i = moveStart[0]; i < moveStart[1]; ++i)
        if (moveList[i] != QUEEN_TAKES_F7) rootLimits.moves[rootLimits.moveCount++] = moveList[i];
    SearchResult without;
    ASSERT_EQ(think(&without, 3), 1);
    EXPECT_EQ(without.move, rootLines[1].moves[0]);
    EXPECT_EQ(without.score, rootLines[1].score);
}

// Root moves: only the named moves are searched, a forced move is searched when analysis asks, and the
// result of a restricted search is not the position's score, so the store does not learn it.
TEST_F(Think, RestrictedRootSearchesOnlyTheNamedMoves) {
    setUp(SCHOLARS_MATE);
    Move knightMove = 0;
    ASSERT_EQ(parseMove("g1f3", &knightMove), 1);
    Move bishopMove = 0;
    ASSERT_EQ(parseMove("c4b5", &bishopMove), 1);
    rootLimits.moveCount = 2;
    rootLimits.moves[0] = knightMove;
    rootLimits.moves[1] = bishopMove;
    multiPv = 3;
    SearchResult result;
    ASSERT_EQ(think(&result, 4), 1);
    ASSERT_EQ(rootLineCount, 2);
    std::set<Move> firstMoves = {rootLines[0].moves[0], rootLines[1].moves[0]};
    EXPECT_EQ(firstMoves, (std::set<Move>{knightMove, bishopMove}));
    EXPECT_EQ(storeLookup(), nullptr);

    multiPv = 1;
    rootLimits.moveCount = 1;
    SearchResult lone;
    ASSERT_EQ(think(&lone, 4), 1);
    EXPECT_EQ(lone.move, knightMove);
    EXPECT_EQ(lone.depth, 0);  // a lone move in play is played at once
    rootLimits.searchForcedMove = 1;
    ASSERT_EQ(think(&lone, 4), 1);
    EXPECT_EQ(lone.move, knightMove);
    EXPECT_EQ(lone.depth, 4);
    EXPECT_EQ(lone.pv[0], knightMove);
    EXPECT_NE(lone.pv[1], 0u);
}

// With analysis asking for it, a position with one legal move is searched and its line reported.
TEST_F(Think, ForcedMoveIsSearchedUnderAnalysis) {
    setUp("k7/8/8/8/8/8/1r6/7K w - -");
    rootLimits.searchForcedMove = 1;
    for (int lines : {1, 3}) {
        SCOPED_TRACE(lines);
        multiPv = lines;
        SearchResult result;
        ASSERT_EQ(think(&result, 5), 1);
        EXPECT_EQ(moveText(result.move), "h1g1");
        EXPECT_EQ(result.depth, 5);
        EXPECT_EQ(result.pv[0], result.move);
        EXPECT_NE(result.pv[1], 0u);
        EXPECT_GT(nodeCount, 0u);
        EXPECT_EQ(rootLineCount, 1);
    }
}

// A mate limit ends the search at the first iteration that proves a mate that short for the side to
// move; a longer mate, or one against it, leaves the search to its other limits.
TEST_F(Think, MateLimitEndsTheSearchOnceTheMateIsFound) {
    struct MateCase {
        const char* fen;
        int mateMoves;
        int lines;
        int met;
        int lastDepth;
    };
    const MateCase cases[] = {
        {SCHOLARS_MATE, 1, 1, 1, 2},
        {SCHOLARS_MATE, 3, 3, 1, 2},
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - -", 1, 1, 1, 2},  // a back-rank mate at once
        {"6k1/5ppp/8/8/8/8/8/R5K1 b - -", 2, 1, 0, 5},  // the side to move has no mate
        {"2k5/8/1K6/8/8/8/8/7R w - -", 1, 1, 0, 5},     // a mate in two is longer than asked
        {"2k5/8/1K6/8/8/8/8/7R w - -", 2, 2, 1, 3},     // and found when two moves may do
    };
    for (const MateCase& c : cases) {
        SCOPED_TRACE(c.fen);
        SCOPED_TRACE(c.mateMoves);
        setUp(c.fen);
        multiPv = c.lines;
        rootLimits.mateMoves = c.mateMoves;
        SearchResult result;
        ASSERT_EQ(think(&result, 5), 1);
        EXPECT_EQ(mateLimitMet, c.met);
        EXPECT_EQ(rootDepth, c.lastDepth);
    }
}

}  // namespace
