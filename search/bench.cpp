/*
 * Runs a list of positions through the normal think routine and sums the nodes searched. Each
 * position is set up, the position store emptied and the time budget lifted before its search, so
 * that neither the time control nor stored positions shape the count. The clock and output
 * settings are globals shared with normal play, so they are saved first and put back after the
 * last position.
 */
#include "search/bench.h"

#include <cinttypes>
#include <cstdio>

#include "book/store.h"
#include "position/move_text.h"
#include "position/setup.h"
#include "search/clock.h"
#include "search/root.h"

// Openings, middlegames with tactics on both wings, endgames with passed pawns and races, and the four
// positions of the "deb" command, so that every part of the search and of the evaluation gets its turn.
const char* const benchPositions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
    "r1bqkbnr/pppp1ppp/2n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R b KQkq -",
    "rnbqkb1r/1p2pppp/p2p1n2/8/3NP3/2N5/PPP2PPP/R1BQKB1R w KQkq -",
    "rnbqkb1r/ppp2ppp/4pn2/3p4/2PP4/2N5/PP2PPPP/R1BQKBNR w KQkq -",
    "rnbq1rk1/ppp1ppbp/3p1np1/8/2PPP3/2N2N2/PP3PPP/R1BQKB1R w KQ -",
    "rnbqkbnr/ppp2ppp/4p3/3pP3/3P4/8/PPP2PPP/RNBQKBNR b KQkq -",
    "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq -",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
    "r4rk1/4Rp2/6p1/1p1p1bNp/p1qP3P/2P1Q3/P4PP1/4R1K1 b - - 0 0",
    "r1bq1r1k/ppp2pp1/2nbp2p/6NQ/3P4/2PB4/P1P2PPP/R1B2RK1 b - - 0 12",
    "2r2b1r/p1qk1ppp/2p1pn2/1B6/Pp6/4PP2/1PQB1P1P/2R2RK1 w - - 0 16 ",
    "r5k1/7p/1Rp2rp1/2Pp4/P2Qp3/4PqP1/3R1P1P/6K1 w - - 0 38",
    "r1bq1rk1/pp2bppp/2n2n2/3p4/3P4/2NB1N2/PP3PPP/R1BQ1RK1 w - -",
    "2rq1rk1/pb2bppp/1pn1pn2/2pp4/3P4/1PNBPN2/PB3PPP/2RQ1RK1 w - -",
    "r2q1rk1/1b1nbppp/p2ppn2/1p6/3NP3/1BN1BP2/PPPQ2PP/2KR3R w - -",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - -",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq -",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ -",
    "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq -",
    "3r2k1/pp3pp1/2p4p/8/2P1r3/1P4P1/P4P1P/3RR1K1 w - -",
    "6k1/pp3ppp/4p3/3pP3/3P1P2/2q5/P5PP/2Q3K1 b - -",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
    "8/8/8/4k3/8/8/4P3/4K3 w - -",
    "1K1k4/1P6/8/8/8/8/r7/2R5 w - -",
    "6k1/5ppp/8/8/8/8/PPP5/1K6 w - -",
    "8/5pk1/6p1/3n4/8/6P1/3B1PK1/8 w - -",
    "8/1p3k2/p1p2p2/P1P3p1/1P4P1/5K2/8/8 w - -",
    "8/8/4k3/8/3r4/8/2Q5/4K3 w - -",
    "8/6pk/8/7P/5PK1/8/8/8 b - -",
    "4k3/8/8/8/8/8/8/R3K2R w KQ -",
};
// Taken from the array, so adding or removing a FEN needs no second edit, though it changes the
// summed count.
const int benchPositionCount = sizeof benchPositions / sizeof benchPositions[0];

uint64_t runBench(int depth, const char* const* fens, int count, int report) {
    int32_t savedBudget = timeBudget;
    int32_t savedExtension = budgetExtension;
    int32_t savedThinking = thinkingOutput;
    thinkingOutput = 0;
    uint64_t total = 0;
    for (int i = 0; i < count; ++i) {
        // A rejected FEN adds nothing to the total, and with report off it is skipped silently.
        if (!setupFromFen(fens[i])) {
            if (report) std::fprintf(stderr, "#error: %s\n", fens[i]);
            continue;
        }
        storeClear();
        // Set again for each position, because testSearchClock can raise timeBudget during a
        // search.
        timeBudget = INT32_MAX;  // the clock never stops a bench search
        budgetExtension = 0;
        SearchResult result;
        // When think returns 0 there is no move to show, so result is not read and the line prints
        // zeros and "none".
        int moved = think(&result, depth);
        // nodeCount covers one search, as startSearchClock zeroes it, so it is added before the
        // next search starts.
        total += nodeCount;
        if (report) {
            char text[8];
            std::printf("depth %d score %d nodes %" PRIu64 " move %s\n", moved ? result.depth : 0,
                        moved ? result.score : 0, nodeCount, moved ? moveToText(result.move, text) : "none");
        }
    }
    // Keeps entries made by the last bench search out of later searches.
    storeClear();
    timeBudget = savedBudget;
    budgetExtension = savedExtension;
    thinkingOutput = savedThinking;
    return total;
}
