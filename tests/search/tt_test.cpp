#include "search/tt.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "position/position.h"
#include "position/setup.h"
#include "search/bench.h"
#include "tests/support/engine_run.h"

namespace {

const char* const WHITE_TO_MOVE = "4k3/8/8/8/8/8/8/R3K3 w - -";
const char* const BLACK_TO_MOVE = "4k3/8/8/8/8/8/8/R3K3 b - -";
const Move ROOK_UP = encodeMove(56, 8, ROOK, 0);
const Move ROOK_ACROSS = encodeMove(56, 59, ROOK, 0);

// The key field of an entry stored now for a position of this key.
HashKey keyFieldOf(HashKey key) { return (key & ~ttIndexMask) | transpositionGeneration; }

class TranspositionTable : public ::testing::Test {
protected:
    void SetUp() override {
        clearTranspositionTables();
        ASSERT_EQ(setupFromFen(WHITE_TO_MOVE), 1);
    }
    void TearDown() override {
        clearTranspositionTables();
        searchPly = 0;
    }
};

TEST_F(TranspositionTable, ClearedTableGivesNeitherMoveNorScore) {
    int score = 12345;
    EXPECT_EQ(probeTranspositionMove(1, -1000000), 0u);
    EXPECT_EQ(probeTranspositionCut(1, -1000000, 1000000, &score), 0);
    EXPECT_EQ(score, 12345);
}

TEST_F(TranspositionTable, StoreClassifiesTheBound) {
    struct Case {
        int alpha;
        Move best;
        int beta;
        int bound;
    };
    const Case cases[] = {
        {-5, 0, 10, BOUND_UPPER},
        {3, ROOK_UP, 10, BOUND_EXACT},
        {10, ROOK_UP, 10, BOUND_LOWER},
        {25, ROOK_UP, 10, BOUND_LOWER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alpha);
        clearTranspositionTables();
        storeTransposition(c.alpha, c.best, 4, c.beta);
        const TTEntry& e = transpositionTable[WHITE][position.key & (TT_SIZE - 1)];
        EXPECT_EQ(e.key, keyFieldOf(position.key));
        EXPECT_EQ(e.score, c.alpha);
        EXPECT_EQ(e.bound, c.bound);
        EXPECT_EQ(e.depth, 4);
        EXPECT_EQ(e.move, c.best);
    }
}

TEST_F(TranspositionTable, DeeperEntryIsKeptAgainstAShallowerStoreOfAnotherPosition) {
    storeTransposition(30, ROOK_UP, 5, 100);
    const HashKey original = position.key;
    position.key = original ^ (HashKey{1} << 40);  // same index, other position
    storeTransposition(-7, ROOK_ACROSS, 4, 100);
    const TTEntry& e = transpositionTable[WHITE][original & (TT_SIZE - 1)];
    EXPECT_EQ(e.key, keyFieldOf(original));
    EXPECT_EQ(e.move, ROOK_UP);
    storeTransposition(-7, ROOK_ACROSS, 5, 100);
    EXPECT_EQ(e.key, keyFieldOf(position.key));
    EXPECT_EQ(e.move, ROOK_ACROSS);
    EXPECT_EQ(e.depth, 5);
    position.key = original;
}

TEST_F(TranspositionTable, MoveProbeNeedsDepthAndAnExactOrFailingHighBound) {
    storeTransposition(40, ROOK_UP, 5, 40);  // a lower bound of 40
    EXPECT_EQ(probeTranspositionMove(5, 50), 0u);
    EXPECT_EQ(probeTranspositionMove(5, 40), ROOK_UP);
    EXPECT_EQ(probeTranspositionMove(6, 40), 0u);
    clearTranspositionTables();
    storeTransposition(40, ROOK_UP, 5, 41);  // exact
    EXPECT_EQ(probeTranspositionMove(3, 1000000), ROOK_UP);
}

TEST_F(TranspositionTable, CutProbeAnswersOnlyWhereTheBoundDecides) {
    storeTransposition(-20, 0, 6, -19);  // an upper bound of -20
    struct Case {
        int depth, alpha, beta, cuts;
    };
    const Case upper[] = {{6, -20, -19, 1}, {3, 0, 1, 1}, {6, -21, -20, 0}, {7, -20, -19, 0}};
    for (const Case& c : upper) {
        SCOPED_TRACE(c.alpha);
        int score = 0;
        EXPECT_EQ(probeTranspositionCut(c.depth, c.alpha, c.beta, &score), c.cuts);
        EXPECT_EQ(score, c.cuts ? -20 : 0);
    }
    clearTranspositionTables();
    storeTransposition(40, ROOK_UP, 6, 40);  // a lower bound of 40
    int score = 0;
    EXPECT_EQ(probeTranspositionCut(6, 39, 40, &score), 1);
    EXPECT_EQ(score, 40);
    EXPECT_EQ(probeTranspositionCut(6, 40, 41, &score), 0);
    clearTranspositionTables();
    storeTransposition(12, ROOK_UP, 6, 100);  // exact
    EXPECT_EQ(probeTranspositionCut(6, 500, 501, &score), 1);
    EXPECT_EQ(score, 12);
}

TEST_F(TranspositionTable, OtherSideToMoveUsesTheOtherTable) {
    storeTransposition(12, ROOK_UP, 6, 100);
    const HashKey whiteKey = position.key;
    ASSERT_EQ(setupFromFen(BLACK_TO_MOVE), 1);
    ASSERT_EQ(position.key, whiteKey);
    int score = 0;
    EXPECT_EQ(probeTranspositionMove(1, -1000000), 0u);
    EXPECT_EQ(probeTranspositionCut(1, -1000000, 1000000, &score), 0);
    EXPECT_EQ(storedDepth(transpositionTable[BLACK][whiteKey & (TT_SIZE - 1)]), 0);
}

// After a clear the entries of the search before are still in memory: they must answer as the zeroed
// entries they stand for, to the probes and to the store.
TEST_F(TranspositionTable, ClearedEntriesOfAnEarlierSearchReadAsEmpty) {
    storeTransposition(12, ROOK_UP, 6, 100);  // exact
    clearTranspositionTables();
    const TTEntry& e = transpositionTable[WHITE][position.key & (TT_SIZE - 1)];
    EXPECT_EQ(storedDepth(e), 0);
    int score = 0;
    EXPECT_EQ(probeTranspositionMove(1, -1000000), 0u);
    EXPECT_EQ(probeTranspositionCut(1, -1000000, 1000000, &score), 0);
    storeTransposition(-3, ROOK_ACROSS, 1, 100);  // shallower than the old entry, which no longer counts
    EXPECT_EQ(storedDepth(e), 1);
    EXPECT_EQ(probeTranspositionMove(1, -1000000), ROOK_ACROSS);
}

// When the search numbers come round, an entry of the search that had the number long ago must not count
// as the current search's.
TEST_F(TranspositionTable, SearchNumbersComingRoundLeaveNoOldEntry) {
    const HashKey saved = transpositionGeneration;
    transpositionGeneration = 1;
    storeTransposition(12, ROOK_UP, 6, 100);
    transpositionGeneration = ttIndexMask;
    clearTranspositionTables();
    EXPECT_EQ(transpositionGeneration, 1u);
    int score = 0;
    EXPECT_EQ(probeTranspositionMove(1, -1000000), 0u);
    EXPECT_EQ(probeTranspositionCut(1, -1000000, 1000000, &score), 0);
    transpositionGeneration = saved;
}

// Whole searches: one of a position whose own entries of an earlier search fill the tables counts the
// same nodes as one from zeroed tables.
TEST(TranspositionTableSearch, EntriesOfEarlierSearchesChangeNoSearch) {
    const char* const fens[] = {
        "r1bqkbnr/pppp1ppp/2n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R b KQkq -",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
    };
    for (const char* fen : fens) {
        SCOPED_TRACE(fen);
        for (TTEntry* table : transpositionTable)
            std::memset(static_cast<void*>(table), 0, TT_SIZE * sizeof(TTEntry));
        const uint64_t fromZeroed = runBench(6, &fen, 1, 0);
        EXPECT_EQ(runBench(6, &fen, 1, 0), fromZeroed);
        EXPECT_EQ(runBench(6, fens, 2, 0) - runBench(6, fens + 1, 1, 0), runBench(6, fens, 1, 0));
    }
}

}  // namespace

// The engine cannot work without its tables: an allocator that refuses them ends it at once, with a reason.
TEST(TranspositionTableAllocation, RefusedAllocationEndsTheEngineWithAnError) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than the limit";
#endif
    if (std::string(TAVRIK_EMULATOR) != "") GTEST_SKIP() << "the emulator itself needs the address space";
    EngineDir dir;
    EngineOptions options;
    options.addressSpaceLimit = 20L * 1024 * 1024;  // room for the program, not for two 12 MB tables
    EngineRun run = dir.run("quit\n", options);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "#error: cannot allocate the transposition table\n");
    EXPECT_NE(run.status, 0);
    EXPECT_FALSE(dir.hasFile("tavrik.lrn"));
}
