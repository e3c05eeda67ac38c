/*
 * Checks the quiescence search through its return value and the global node count, which together
 * show whether it stood pat, searched captures or left early. Each test sets up a position first
 * and only then changes searchPly or stopSearch. The last argument is 1 where the side to move is
 * in check, and the ply limit test tries both values.
 */
#include "search/quiesce.h"

#include <gtest/gtest.h>

#include "eval/evaluate.h"
#include "eval/pst.h"
#include "position/position.h"
#include "position/setup.h"
#include "search/clock.h"

namespace {

// Wider than the mate score of 999999, so no result is clipped.
constexpr int WINDOW = 1000000;

class Quiesce : public ::testing::Test {
protected:
    static void setUp(const char* fen) {
        ASSERT_EQ(setupFromFen(fen), 1);
        buildPieceSquareTables();
        startSearchClock();
    }
    void TearDown() override {
        stopSearch = 0;
        searchPly = 0;
    }
};

// Counting the nodes shows which captures were searched: every child counts one more.
TEST_F(Quiesce, SearchesOnlyCapturesThatDoNotLoseAndPromotions) {
    struct Case {
        const char* name;
        const char* fen;
        uint64_t nodes;
    };
    // A count of 1 means that only the root was visited. The knight capture gives 3: root,
    // capture, recapture.
    const Case cases[] = {
        {"queen takes a defended pawn", "4k3/8/2p5/3p4/8/8/8/3QK3 w - -", 1},
        {"bishop takes a defended knight", "4k3/8/2p5/3n4/8/5B2/8/4K3 w - -", 1},
        {"knight takes a defended bishop, pawn takes back", "4k3/8/2p5/3b4/8/4N3/8/4K3 w - -", 3},
        {"quiet promotions, queen and knight", "8/P7/7k/8/8/8/8/4K3 w - -", 3},
        {"quiet moves only", "4k3/8/8/8/8/8/4P3/4K3 w - -", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setUp(c.fen);
        quiesce(-WINDOW, WINDOW, 0);
        EXPECT_EQ(nodeCount, c.nodes);
        EXPECT_EQ(searchPly, 0);
    }
}

TEST_F(Quiesce, StandPatAtOrAboveBetaIsReturnedUnclipped) {
    setUp("4k3/8/8/8/8/8/8/QQ2K3 w - -");
    int e = evaluate(-WINDOW, WINDOW);
    ASSERT_GT(e, 100);
    EXPECT_EQ(quiesce(-WINDOW, 100, 0), e);
    EXPECT_EQ(nodeCount, 1u);
}

TEST_F(Quiesce, CheckmatedSideScoresItsPly) {
    setUp("k7/8/8/8/8/5b2/6q1/7K w - -");
    EXPECT_EQ(quiesce(-WINDOW, WINDOW, 1), -999999);
}

TEST_F(Quiesce, InCheckEveryReplyIsSearchedWithoutStandPat) {
    // Two queens up, White would stand pat above beta; in check it must play its one reply instead.
    setUp("k7/8/8/8/8/8/6q1/1Q1Q3K w - -");
    ASSERT_GT(evaluate(-WINDOW, WINDOW), -500);
    // Taking the queen on g2 is the one reply. Its value passes beta and comes back as exactly
    // -500, unlike the unclipped stand pat; the nodes are the root and that reply.
    EXPECT_EQ(quiesce(-WINDOW, -500, 1), -500);
    EXPECT_EQ(nodeCount, 2u);
}

TEST_F(Quiesce, MateBoundBeforeAnyEvaluation) {
    setUp("4k3/8/8/8/8/8/8/QQ2K3 w - -");
    searchPly = 3;
    // Being mated at ply 3 scores 3 - 999999 = -999996, the worst possible here. Beta is already
    // that low, so the bound returns at once, although two extra queens would evaluate far higher.
    EXPECT_EQ(quiesce(-1000000, 3 - 999999, 0), 3 - 999999);
    EXPECT_EQ(nodeCount, 1u);
}

TEST_F(Quiesce, BeyondTheSearchPlyLimitReturnsTheStaticValue) {
    setUp("k7/8/8/8/8/8/6q1/7K w - -");
    int e = evaluate(-WINDOW, WINDOW);
    searchPly = 97;
    EXPECT_EQ(quiesce(-WINDOW, WINDOW, 1), e);
    EXPECT_EQ(quiesce(-WINDOW, WINDOW, 0), e);
}

TEST_F(Quiesce, StoppedSearchReturnsZeroAfterCountingTheNode) {
    setUp("4k3/8/8/3n4/4P3/8/8/4K3 w - -");
    stopSearch = 1;
    EXPECT_EQ(quiesce(-WINDOW, WINDOW, 0), 0);
    EXPECT_EQ(nodeCount, 1u);
}

}  // namespace
