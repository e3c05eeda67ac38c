/*
 * Checks how a book move is picked from the stored positions that a list of moves leads to. Most
 * tests set up the global position, write the move list of ply 0 by hand, store the positions
 * after some of those moves, and then ask for the candidates or for the chosen move. A stored
 * record is either a book position or a search result, and the tests fix where each kind counts.
 * Position, move list, store and the state of rand() are global, so they must be prepared before
 * the call. The last test runs on the book in the data directory with generated moves.
 */
#include "book/book_choice.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>

#include "book/book_file.h"
#include "book/store.h"
#include "movegen/legal.h"
#include "position/make_move.h"
#include "position/move_text.h"
#include "position/position.h"
#include "position/setup.h"
#include "tests/book/book_support.h"
#include "tests/position/square_of.h"

namespace {

class BookChoice : public BookTest {};

// The word is put together from its parts without a look at the board, so the caller must name the
// right piece, and even an illegal move can be built.
Move moveOf(const char* from, const char* to, int piece) {
    return encodeMove(squareOf(from), squareOf(to), piece, 0);
}

// Puts the moves in the list of ply 0 and returns the index of the last one.
int setRootMoves(std::initializer_list<Move> moves) {
    // For {E2E4, D2D4, C2C4} moveStart[1] becomes 3, one past the end, while the return value is
    // 2, since the calls under test take an inclusive last index. The length is not checked, and
    // an empty list would return -1.
    int n = 0;
    for (Move m : moves) moveList[n++] = m;
    moveStart[0] = 0;
    moveStart[1] = n;
    return n - 1;
}

// Stores the position after m: a book position with this learned value, or a search result.
void storeAfter(Move m, bool fromBook, int learned = 0) {
    // The store calls work on the current position, so the move has to be on the board first. Both
    // branches must reach unmakeMove, or the next call would start from the wrong position.
    makeMove(m);
    if (fromBook) {
        storeAddBookPosition();
        // The learned value goes into the record just added, found again by lookup; for a search
        // result the argument is ignored.
        storeLookup()->learned = learned;
    } else {
        storeSearchResult(40, 6);
    }
    unmakeMove(m);
}

const Move E2E4 = moveOf("e2", "e4", PAWN);
const Move D2D4 = moveOf("d2", "d4", PAWN);
const Move C2C4 = moveOf("c2", "c4", PAWN);
const Move G1F3 = moveOf("g1", "f3", KNIGHT);

TEST_F(BookChoice, NoStoredPositionNoMove) {
    ASSERT_EQ(setupFromFen(START_FEN), 1);
    int last = setRootMoves({E2E4, D2D4, C2C4});
    BookCandidate candidates[BOOK_CANDIDATE_LIMIT];
    // Starting at -1 shows that the call writes the count even when it finds nothing.
    int count = -1;
    EXPECT_EQ(collectBookCandidates(0, last, candidates, &count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(chooseBookMove(0, last), 0u);
}

TEST_F(BookChoice, CandidatesAreEveryStoredPositionInListOrder) {
    ASSERT_EQ(setupFromFen(START_FEN), 1);
    int last = setRootMoves({E2E4, D2D4, C2C4, G1F3});
    // The later list entry is stored first, so the expected order D2D4, G1F3 can only come from
    // the move list and not from the order of storing.
    storeAfter(G1F3, true);
    storeAfter(D2D4, false);
    BookCandidate candidates[BOOK_CANDIDATE_LIMIT];
    int count = -1;
    EXPECT_EQ(collectBookCandidates(0, last, candidates, &count), 1);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(candidates[0].move, D2D4);
    EXPECT_EQ(candidates[0].stored->fromBook, 0);
    EXPECT_EQ(candidates[1].move, G1F3);
    EXPECT_EQ(candidates[1].stored->fromBook, 1);
    // The position is as it was, and so is the list.
    EXPECT_EQ(currentKeyText(), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w QKqk");
    EXPECT_EQ(searchPly, 0);
    EXPECT_EQ(moveList[3], G1F3);
}

// Search results are good enough to be candidates, as the test above shows, but without a single
// book position among them no move is chosen.
TEST_F(BookChoice, OnlySearchResultsNoMove) {
    ASSERT_EQ(setupFromFen(START_FEN), 1);
    int last = setRootMoves({E2E4, D2D4});
    storeAfter(E2E4, false);
    storeAfter(D2D4, false);
    EXPECT_EQ(chooseBookMove(0, last), 0u);
}

struct LoneCase {
    int learned;
    Move expected;
};

TEST_F(BookChoice, LoneBookMoveThatWentWrongIsLeftToTheSearch) {
    // The limit lies between 3 and 4: a lone book move with a learned value of 3 or less is
    // played, from 4 on the answer is 0.
    const LoneCase CASES[] = {{4, 0}, {100, 0}, {3, D2D4}, {0, D2D4}, {-20, D2D4}};
    for (const LoneCase& c : CASES) {
        SCOPED_TRACE(c.learned);
        // The fixture empties the store only around the whole test, so without this the record of
        // the previous case would still be there.
        storeClear();
        ASSERT_EQ(setupFromFen(START_FEN), 1);
        int last = setRootMoves({E2E4, D2D4, C2C4});
        storeAfter(D2D4, true, c.learned);
        storeAfter(E2E4, false);  // a search result does not count as a second book move
        EXPECT_EQ(chooseBookMove(0, last), c.expected);
    }
}

TEST_F(BookChoice, LowestLearnedValueWins) {
    ASSERT_EQ(setupFromFen(START_FEN), 1);
    int last = setRootMoves({E2E4, D2D4, C2C4});
    // Both values are above the 3 that a lone book move may have, yet 5 is still played against 7:
    // that limit does not apply once there are two book moves.
    storeAfter(E2E4, true, 7);
    storeAfter(C2C4, true, 5);
    // The winner is unique, so no seed may change it.
    for (unsigned seed = 1; seed <= 20; ++seed) {
        srand(seed);
        EXPECT_EQ(chooseBookMove(0, last), C2C4);
    }
}

TEST_F(BookChoice, DrawsAmongEquallyGoodBookMoves) {
    ASSERT_EQ(setupFromFen(START_FEN), 1);
    int last = setRootMoves({E2E4, D2D4, C2C4, G1F3});
    storeAfter(E2E4, true, 0);
    storeAfter(D2D4, true, 0);
    storeAfter(C2C4, false);
    storeAfter(G1F3, true, 0);
    // These are the book moves in list order. C2C4 is left out because its record is a search
    // result; if it took part in the draw, the indices would shift.
    const Move kept[] = {E2E4, D2D4, G1F3};
    bool seen[3] = {};
    for (unsigned seed = 1; seed <= 30; ++seed) {
        SCOPED_TRACE(seed);
        srand(seed);
        // Seeding twice with the same value lets the test foresee the draw: the first rand()
        // inside chooseBookMove, taken modulo 3, must be the index into kept. An extra rand() call
        // there would break the match.
        int expected = rand() % 3;
        srand(seed);
        EXPECT_EQ(chooseBookMove(0, last), kept[expected]);
        seen[expected] = true;
    }
    EXPECT_TRUE(seen[0] && seen[1] && seen[2]);
}

TEST_F(BookChoice, NeverMovesBackOntoTheSquareItsLastMoveCameFrom) {
    ASSERT_EQ(setupFromFen(START_FEN), 1);
    ASSERT_TRUE(playGameMoves("g1f3 g8f6 h2h3 b8c6"));
    // The engine's previous move was h2h3: nothing may land on h2. Earlier moves do not matter.
    const Move back = moveOf("h3", "h2", PAWN);
    // The rook move is legal and stored, so only the rule about h2 can remove it. The knight
    // returns to g1, the origin of the move before last, and must stay.
    const Move rook = moveOf("h1", "h2", ROOK);
    const Move knightHome = moveOf("f3", "g1", KNIGHT);
    int last = setRootMoves({back, rook, knightHome});
    storeAfter(rook, true);
    storeAfter(knightHome, true);
    BookCandidate candidates[BOOK_CANDIDATE_LIMIT];
    int count = -1;
    EXPECT_EQ(collectBookCandidates(0, last, candidates, &count), 1);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(candidates[0].move, knightHome);
    for (unsigned seed = 1; seed <= 10; ++seed) {
        srand(seed);
        EXPECT_EQ(chooseBookMove(0, last), knightHome);
    }
}

TEST_F(BookChoice, NothingIsSkippedInTheFirstTwoPlies) {
    // With one game move, the side to move has made none: a move onto the opponent's origin square is fine.
    ASSERT_EQ(setupFromFen("4k3/8/8/8/8/8/8/r3K3 w - -"), 1);
    ASSERT_TRUE(playGameMoves("e1d2"));
    // The rook lands on e1, which the white king has just left. The single history entry belongs
    // to the opponent and must not be taken for a move of the side to move.
    const Move rook = moveOf("a1", "e1", ROOK);
    int last = setRootMoves({rook});
    storeAfter(rook, true);
    BookCandidate candidates[BOOK_CANDIDATE_LIMIT];
    int count = -1;
    EXPECT_EQ(collectBookCandidates(0, last, candidates, &count), 1);
    EXPECT_EQ(count, 1);
    // With no game move at all the history holds nothing to compare with.
    ASSERT_EQ(setupFromFen("4k3/8/8/8/8/8/8/R3K3 w - -"), 1);
    const Move up = moveOf("a1", "a8", ROOK);
    last = setRootMoves({up});
    storeAfter(up, true);
    EXPECT_EQ(collectBookCandidates(0, last, candidates, &count), 1);
    EXPECT_EQ(count, 1);
}

struct ShippedCase {
    const char* moves;
    // Must be sorted and complete, because it is compared with the sorted set of all replies seen.
    std::vector<std::string> replies;
};

TEST_F(BookChoice, ShippedBookAnswersWithMainLineMoves) {
    std::string path = std::string(TAVRIK_SOURCE_DIR) + "/data/tavrik.boo";
    testing::internal::CaptureStdout();
    // Loaded once for all cases, as setting up a position leaves the store alone; the capture
    // keeps the loader's lines out of the test output.
    loadBook(path.c_str());
    testing::internal::GetCapturedStdout();
    const ShippedCase CASES[] = {
        {"", {"c2c4", "d2d4", "e2e4", "g1f3"}},
        {"e2e4", {"c7c5", "c7c6", "e7e5", "e7e6"}},
        {"d2d4", {"d7d5", "e7e6", "g8f6"}},
        {"e2e4 e7e5 g1f3 b8c6", {"f1b5", "f1c4"}},
    };
    for (const ShippedCase& c : CASES) {
        SCOPED_TRACE(c.moves);
        ASSERT_EQ(setupFromFen(START_FEN), 1);
        ASSERT_TRUE(playGameMoves(c.moves));
        ASSERT_EQ(generateLegalMoves(), 1);
        std::vector<std::string> seen;
        // The seeds have to bring up each expected reply at least once, so a reply added to the
        // book for one of these positions also needs an entry in CASES.
        for (unsigned seed = 1; seed <= 60; ++seed) {
            srand(seed);
            Move m = chooseBookMove(moveStart[0], moveStart[1] - 1);
            char text[6];
            ASSERT_NE(m, 0u);
            seen.push_back(moveToText(m, text));
        }
        std::sort(seen.begin(), seen.end());
        seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
        EXPECT_EQ(seen, c.replies);
    }
}

}  // namespace
