/*
 * Tests of the store that keeps positions from the book and from searches. The functions under
 * test work on the global position: a test sets up a FEN, plays moves, and then stores, looks up
 * or probes whatever stands on the board. The first tests fix the key text, because it tells apart
 * records whose hash key and side to move agree. The next ones follow a record from its creation
 * through linking to changes by book and search, and the probe tests check when a record may
 * answer in place of a search.
 */
#include "book/store.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "position/make_move.h"
#include "position/position.h"
#include "position/setup.h"
#include "tests/book/book_support.h"

namespace {

class Store : public BookTest {};

// moves are played from fen, separated by blanks; an empty string leaves the position as set up.
struct KeyTextCase {
    const char* fen;
    const char* moves;
    const char* keyText;
};

// A key text is the placement, the side to move, the castling letters in the order QKqk and, if
// the last move was a pawn's, the square that pawn left, shifted one step back towards its own
// side. So e2e4 gives e1, e7e5 gives e8 and the capture e4d5 gives e3. With neither castling
// letters nor a pawn field the text ends after the side.
constexpr KeyTextCase KEY_TEXT_CASES[] = {
    {START_FEN, "", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w QKqk"},
    {START_FEN, "e2e4", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b QKqk e1"},
    {START_FEN, "e2e4 e7e5", "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w QKqk e8"},
    {START_FEN, "g1f3", "rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKB1R b QKqk"},
    {"4k3/8/8/8/8/8/8/4K3 w - -", "", "4k3/8/8/8/8/8/8/4K3 w"},
    // A pawn capture marks the square its pawn came from, one step towards the side now to move.
    {START_FEN, "e2e4 d7d5 e4d5", "rnbqkbnr/ppp1pppp/8/3P4/8/8/PPPP1PPP/RNBQKBNR b QKqk e3"},
    // A right counts only while its king and rook stand at home.
    {"r3k3/8/8/8/8/8/8/4K2R w KQkq -", "", "r3k3/8/8/8/8/8/8/4K2R w Kq"},
    {"r3k2r/8/8/8/8/8/8/R3K2R b Qk -", "", "r3k2r/8/8/8/8/8/8/R3K2R b Qk"},
    // No castling letter but an en-passant field keeps the "-" between them.
    {"4k3/4p3/8/8/8/8/8/4K3 b - -", "e7e5", "4k3/8/8/4p3/8/8/8/4K3 w - e8"},
    // A promotion is no pawn move in the key: the move's piece is the new queen.
    {"8/P3k3/8/8/8/8/8/4K3 w - -", "a7a8q", "Q7/4k3/8/8/8/8/8/4K3 b"},
};

TEST_F(Store, KeyTextsOfPositions) {
    for (const KeyTextCase& c : KEY_TEXT_CASES) {
        SCOPED_TRACE(std::string(c.fen) + " / " + c.moves);
        // The setup also drops the last move of the case before. Otherwise the pawn capture e4d5
        // would lend its field to the next row, which plays no move.
        ASSERT_EQ(setupFromFen(c.fen), 1);
        ASSERT_TRUE(playGameMoves(c.moves));
        EXPECT_EQ(currentKeyText(), c.keyText);
    }
}

TEST_F(Store, KeyTextFollowsTheSearchLine) {
    ASSERT_EQ(setupFromFen(START_FEN), 1);
    ASSERT_TRUE(playGameMoves("g1f3"));
    // Squares count from a8 = 0 row by row to h1 = 63, so e7 is 12 and e5 is 28. The last game
    // move was a knight's; the e8 field can come only from this search move.
    makeMove(encodeMove(12, 28, PAWN, 0));  // e7e5 as a search move
    EXPECT_EQ(currentKeyText(), "rnbqkbnr/pppp1ppp/8/4p3/8/5N2/PPPPPPPP/RNBQKB1R w QKqk e8");
    unmakeMove(encodeMove(12, 28, PAWN, 0));
}

// No game reaches a pawn move from a pawn's own first row, but a history entry written by hand must still
// give a key text without reading outside the square names.
TEST_F(Store, PawnMoveFromTheFirstRowGivesNoPawnField) {
    // 63 is h1 and 0 is a8. One step back from there would be square 71 or -8, outside the 64
    // squares, so the field is left out.
    const struct {
        const char* fen;
        Move last;
        const char* keyText;
    } cases[] = {
        {"4k3/8/8/8/8/8/7P/4K3 b - -", encodeMove(63, 55, PAWN, 0), "4k3/8/8/8/8/8/7P/4K3 b"},
        {"4k3/p7/8/8/8/8/8/4K3 w - -", encodeMove(0, 8, PAWN, 0), "4k3/p7/8/8/8/8/8/4K3 w"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        ASSERT_EQ(setupFromFen(c.fen), 1);
        // The last game move is the history entry just below gamePly, hence index 0 with a gamePly
        // of 1.
        position.historyMove[0] = c.last;
        position.gamePly = 1;
        position.gameLength = 1;
        EXPECT_EQ(currentKeyText(), c.keyText);
        // Puts the handwritten history out of use before the next case or test.
        ASSERT_EQ(setupFromFen(START_FEN), 1);
    }
}

TEST_F(Store, EmptyStoreKnowsNothing) {
    ASSERT_EQ(setupFromFen(START_FEN), 1);
    int value = 12345;
    EXPECT_EQ(storeLookup(), nullptr);
    // A probe without an answer returns 0 and must leave *value alone, so the number set above
    // survives.
    EXPECT_EQ(storeProbe(1, -100, 100, &value), 0);
    EXPECT_EQ(value, 12345);
}

// storeNewEntry copies the given text and takes side and hash key from the current position. This
// text has 55 characters, which gives a recordSize of 103 on a 64-bit build.
TEST_F(Store, NewEntryDescribesTheCurrentPosition) {
    ASSERT_EQ(setupFromFen(START_FEN), 1);
    ASSERT_TRUE(playGameMoves("e2e4"));
    std::string text = currentKeyText();
    StoredPosition* r = storeNewEntry(text.c_str());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->score, 0);
    EXPECT_EQ(r->learned, 0);
    EXPECT_EQ(r->sideToMove, BLACK);
    EXPECT_EQ(r->depth, 0);
    EXPECT_EQ(r->recordSize, static_cast<int>(text.size()) + STORED_POSITION_BASE);
    EXPECT_EQ(r->fromBook, 1);
    EXPECT_EQ(r->next, nullptr);
    EXPECT_EQ(r->hashKey, position.key);
    EXPECT_EQ(std::string(r->keyText), text);
    // Not linked: the store still does not know the position.
    EXPECT_EQ(storeLookup(), nullptr);
    // A record that was never linked still belongs to the caller; storeClear could not reach it.
    std::free(r);
}

// recordSize is written to the learn file as it stands, so a change of these numbers is a change
// of the file format.
TEST_F(Store, InitialPositionRecordSizeOfThisBuild) {
    ASSERT_EQ(setupFromFen(START_FEN), 1);
    storeAddBookPosition();
    StoredPosition* r = storeLookup();
    ASSERT_NE(r, nullptr);
#if defined(__i386__)
    EXPECT_EQ(r->recordSize, 90);
#else
    EXPECT_EQ(r->recordSize, 98);
#endif
}

TEST_F(Store, AddBookPositionStoresOnce) {
    ASSERT_EQ(setupFromFen(START_FEN), 1);
    ASSERT_TRUE(playGameMoves("d2d4"));
    storeAddBookPosition();
    StoredPosition* first = storeLookup();
    ASSERT_NE(first, nullptr);
    // The mark shows that the second call neither replaces the record nor resets it.
    first->learned = -7;
    storeAddBookPosition();
    EXPECT_EQ(storeLookup(), first);
    EXPECT_EQ(first->learned, -7);
    EXPECT_EQ(storedKeyTexts().size(), 1u);
}

// A search result changes an existing record in place: score and depth are new, while fromBook and
// learned keep what they had.
TEST_F(Store, SearchResultOnABookPositionKeepsItsBookFacts) {
    ASSERT_EQ(setupFromFen(START_FEN), 1);
    storeAddBookPosition();
    StoredPosition* r = storeLookup();
    ASSERT_NE(r, nullptr);
    r->learned = 12;
    storeSearchResult(35, 9);
    EXPECT_EQ(storeLookup(), r);
    EXPECT_EQ(r->score, 35);
    EXPECT_EQ(r->depth, 9);
    EXPECT_EQ(r->fromBook, 1);
    EXPECT_EQ(r->learned, 12);
}

// For an unknown position storeSearchResult makes the record itself and marks it 0 in fromBook,
// where storeNewEntry alone would leave 1.
TEST_F(Store, SearchResultOfANewPositionIsNoBookPosition) {
    ASSERT_EQ(setupFromFen("4k3/8/8/8/8/8/3Q4/4K3 b - -"), 1);
    storeSearchResult(-900, 11);
    StoredPosition* r = storeLookup();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->score, -900);
    EXPECT_EQ(r->depth, 11);
    EXPECT_EQ(r->fromBook, 0);
    EXPECT_EQ(r->learned, 0);
    EXPECT_EQ(r->sideToMove, BLACK);
    EXPECT_EQ(std::string(r->keyText), "4k3/8/8/8/8/8/3Q4/4K3 b");
}

TEST_F(Store, SideToMoveSeparatesEqualPlacements) {
    ASSERT_EQ(setupFromFen("4k3/8/8/8/8/8/3Q4/4K3 w - -"), 1);
    storeSearchResult(900, 3);
    ASSERT_EQ(setupFromFen("4k3/8/8/8/8/8/3Q4/4K3 b - -"), 1);
    EXPECT_EQ(storeLookup(), nullptr);
}

TEST_F(Store, CastlingRightsSeparateRecordsOfOneKey) {
    // The hash key ignores castling rights: one bucket, one key, two records told apart by their text.
    ASSERT_EQ(setupFromFen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq -"), 1);
    HashKey key = position.key;
    storeSearchResult(10, 4);
    ASSERT_EQ(setupFromFen("r3k2r/8/8/8/8/8/8/R3K2R w - -"), 1);
    // If the keys differed, the failed lookup below would say nothing about the comparison of
    // texts.
    ASSERT_EQ(position.key, key);
    EXPECT_EQ(storeLookup(), nullptr);
    storeSearchResult(20, 5);
    ASSERT_NE(storeLookup(), nullptr);
    EXPECT_EQ(storeLookup()->score, 20);
    ASSERT_EQ(setupFromFen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq -"), 1);
    ASSERT_NE(storeLookup(), nullptr);
    EXPECT_EQ(storeLookup()->score, 10);
    EXPECT_EQ(storedKeyTexts(),
              (std::vector<std::string>{"r3k2r/8/8/8/8/8/8/R3K2R w", "r3k2r/8/8/8/8/8/8/R3K2R w QKqk"}));
}

TEST_F(Store, HashCollisionIsToldApartByTheText) {
    ASSERT_EQ(setupFromFen(START_FEN), 1);
    // A record of another position whose key and side happen to match.
    StoredPosition* other = storeNewEntry("8/8/8/8/8/8/8/8 w");
    ASSERT_NE(other, nullptr);
    storeLink(other);
    EXPECT_EQ(storeLookup(), nullptr);
    storeAddBookPosition();
    StoredPosition* r = storeLookup();
    ASSERT_NE(r, nullptr);
    EXPECT_NE(r, other);
    // A new record goes to the front of its chain.
    EXPECT_EQ(r->next, other);
}

// Both move orders reach the same board. After g1f3 the last move is a knight's, after e2e4 it is
// a pawn's, which adds the e1 field and so makes a second record.
TEST_F(Store, PawnMoveOrderGivesADifferentPosition) {
    ASSERT_EQ(setupFromFen(START_FEN), 1);
    ASSERT_TRUE(playGameMoves("e2e4 g8f6 g1f3"));
    storeAddBookPosition();
    std::string byKnight = currentKeyText();
    ASSERT_EQ(setupFromFen(START_FEN), 1);
    ASSERT_TRUE(playGameMoves("g1f3 g8f6 e2e4"));
    EXPECT_EQ(storeLookup(), nullptr);
    storeAddBookPosition();
    EXPECT_EQ(currentKeyText(), byKnight + " e1");
    EXPECT_EQ(storedKeyTexts().size(), 2u);
}

// The first four fields are written into the record, the next three are the arguments of
// storeProbe, and the last two are the expected return value and *value.
struct ProbeCase {
    int recordDepth;
    int score;
    int fromBook;
    int learned;
    int depth;
    int alpha;
    int beta;
    int answer;
    int value;
};

// A record at least as deep as the request answers with its score. Otherwise a book record may
// answer by L, which is learned / 10 kept within -32 and 32: alpha comes back if it is at least L
// + 16, beta if it is at most L - 16. For learned -25, L is -2, so alpha 14 answers and 13 does
// not, beta -18 answers and -17 does not. For learned 500, 50 is cut to 32 and alpha must reach
// 48.
constexpr ProbeCase PROBE_CASES[] = {
    {7, 33, 0, 0, 5, -1000000, 1000000, 1, 33},  // searched deep enough: the score decides
    {7, 33, 1, 0, 7, -1000000, 1000000, 1, 33},
    {0, 0, 1, -25, 9, 20, 40, 1, 20},  // L = -2: the window lies 16 or more above it
    {0, 0, 1, -25, 9, -30, -20, 1, -20},
    {0, 0, 1, -25, 9, -10, 10, 0, 0},
    {0, 0, 1, -25, 9, 13, 40, 0, 0},
    {0, 0, 1, -25, 9, 14, 40, 1, 14},
    {0, 0, 1, -25, 9, -40, -18, 1, -18},
    {0, 0, 1, -25, 9, -40, -17, 0, 0},
    {0, 0, 1, -5, 9, 16, 40, 1, 16},  // -5 / 10 truncates to 0
    {0, 0, 1, -15, 9, -40, -17, 1, -17},
    {0, 0, 1, 15, 9, 17, 40, 1, 17},
    {0, 0, 1, 500, 9, 47, 60, 0, 0},  // L is limited to 32
    {0, 0, 1, 500, 9, 48, 60, 1, 48},
    {0, 0, 1, -500, 9, -60, -48, 1, -48},
    {0, 0, 1, -500, 9, -60, -47, 0, 0},
    {0, 0, 0, 0, 9, 500, 600, 0, 0},  // a search result never searched this deep says nothing
    {0, 0, 0, 0, 9, -600, -500, 0, 0},
    {3, 77, 0, 0, 4, -1000000, 1000000, 0, 0},
};

TEST_F(Store, ProbeWindows) {
    ASSERT_EQ(setupFromFen(START_FEN), 1);
    storeAddBookPosition();
    StoredPosition* r = storeLookup();
    ASSERT_NE(r, nullptr);
    for (const ProbeCase& c : PROBE_CASES) {
        SCOPED_TRACE("learned " + std::to_string(c.learned) + " window " + std::to_string(c.alpha) + " " +
                     std::to_string(c.beta) + " depth " + std::to_string(c.depth));
        // Each case rewrites the one linked record in place; the position on the board stays the
        // same, so the probe keeps finding it.
        r->depth = c.recordDepth;
        r->score = c.score;
        r->fromBook = c.fromBook;
        r->learned = c.learned;
        // Rows without an answer expect 0 because the probe leaves this start value untouched.
        int value = 0;
        EXPECT_EQ(storeProbe(c.depth, c.alpha, c.beta, &value), c.answer);
        EXPECT_EQ(value, c.value);
    }
}

// The lookup covers only the position on the board, so the list of key texts is needed to show
// that the record after e2e4 is gone as well.
TEST_F(Store, ClearForgetsEverything) {
    ASSERT_EQ(setupFromFen(START_FEN), 1);
    ASSERT_TRUE(playGameMoves("e2e4"));
    storeAddBookPosition();
    ASSERT_TRUE(playGameMoves("e7e5"));
    storeSearchResult(5, 3);
    storeClear();
    EXPECT_EQ(storeLookup(), nullptr);
    EXPECT_TRUE(storedKeyTexts().empty());
}

}  // namespace
