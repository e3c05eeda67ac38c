#include "movegen/chess960_castling.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "book/store.h"
#include "movegen/legal.h"
#include "movegen/perft.h"
#include "position/make_move.h"
#include "position/move_text.h"
#include "position/position.h"
#include "position/setup.h"
#include "tests/movegen/move_list_text.h"

namespace {

// Chess960 set-ups for the test's length; the standard rules are back afterwards.
class Chess960 : public MoveListTest {
protected:
    void SetUp() override { setChess960Setups(1); }
    void TearDown() override {
        MoveListTest::TearDown();
        setChess960Setups(0);
        setupStartPosition();
    }
};

std::string placement() {
    char text[KEY_TEXT_SIZE];
    positionKeyText(text);
    std::string key(text);
    return key.substr(0, key.find(' '));
}

// The legal move of the current position named by text, or 0.
Move legalMove(const char* text) {
    Move m = 0;
    return parseMove(text, &m) ? m : 0;
}

struct PerftRow {
    std::string fen;
    std::vector<uint64_t> counts;
};

std::vector<PerftRow> readPerftTable() {
    std::ifstream in(std::string(TAVRIK_SOURCE_DIR) + "/tests/data/chess960_perft.txt");
    std::vector<PerftRow> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const size_t tab = line.find('\t');
        PerftRow row{line.substr(0, tab), {}};
        std::istringstream counts(line.substr(tab + 1));
        for (uint64_t count; counts >> count;) row.counts.push_back(count);
        rows.push_back(row);
    }
    return rows;
}

}  // namespace

// Stockfish's counts for all 960 start positions at depths 1 to 4 and for middlegames with castling on
// both wings; the start positions are also set up from their numbers.
TEST_F(Chess960, PerftMatchesTheReferenceTable) {
    const std::vector<PerftRow> rows = readPerftTable();
    ASSERT_GT(rows.size(), static_cast<size_t>(CHESS960_STARTS));
    for (size_t i = 0; i < rows.size(); ++i) {
        const PerftRow& row = rows[i];
        SCOPED_TRACE(row.fen);
        if (i < CHESS960_STARTS) {
            char fen[CHESS960_FEN_SIZE];
            ASSERT_EQ(chess960StartFen(static_cast<int>(i), fen, sizeof fen), 1);
            EXPECT_EQ(row.fen, fen);
        }
        ASSERT_EQ(setupFromFen(row.fen.c_str()), 1);
        for (size_t depth = 1; depth <= row.counts.size(); ++depth)
            EXPECT_EQ(perft(static_cast<int>(depth), PERFT_ALL_MOVES), row.counts[depth - 1])
                << "depth " << depth;
        EXPECT_EQ(positionIsConsistent(), 1);
    }
}

// The published numbering: the light-squared bishop by n mod 4, the dark one by the next factor, the queen,
// the knights, then rook, king, rook.
TEST(Chess960Numbers, GiveThePublishedStartPositions) {
    const struct {
        int number;
        const char* row;
    } cases[] = {{0, "BBQNNRKR"}, {1, "BQNBNRKR"}, {2, "BQNNRBKR"}, {518, "RNBQKBNR"}, {959, "RKRNNQBB"}};
    for (const auto& c : cases) {
        char fen[CHESS960_FEN_SIZE];
        ASSERT_EQ(chess960StartFen(c.number, fen, sizeof fen), 1);
        const std::string text(fen);
        EXPECT_EQ(text.substr(text.find("PPPPPPPP/") + 9, 8), c.row) << c.number;
    }
    EXPECT_STREQ(
        [] {
            static char fen[CHESS960_FEN_SIZE];
            chess960StartFen(518, fen, sizeof fen);
            return fen;
        }(),
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1");
    char fen[CHESS960_FEN_SIZE];
    EXPECT_EQ(chess960StartFen(-1, fen, sizeof fen), 0);
    EXPECT_EQ(chess960StartFen(960, fen, sizeof fen), 0);
    EXPECT_EQ(chess960StartFen(0, fen, 10), 0);
}

// The awkward castlings: the king on b1 or g1, the rook beside the king, a king or a rook that stays
// where it is. Each is made, checked square by square, and taken back to the very same record.
TEST_F(Chess960, CastlingMakesAndUnmakesExactly) {
    const struct {
        const char* fen;
        const char* move;
        const char* after;  // the placement after the castling
    } cases[] = {
        {"1k6/8/8/8/8/8/8/RK6 w A - 0 1", "b1a1", "1k6/8/8/8/8/8/8/2KR4"},    // king b1, rook beside it
        {"1k6/8/8/8/8/8/8/1K4R1 w G - 0 1", "b1g1", "1k6/8/8/8/8/8/8/5RK1"},  // king b1 to the far wing
        {"1k6/8/8/8/8/8/8/6KR w H - 0 1", "g1h1", "1k6/8/8/8/8/8/8/5RK1"},    // the king stays on g1
        {"1k6/8/8/8/8/8/8/5KR1 w G - 0 1", "f1g1", "1k6/8/8/8/8/8/8/5RK1"},   // king and rook swap
        {"1k6/8/8/8/8/8/8/4KR2 w F - 0 1", "e1f1", "1k6/8/8/8/8/8/8/5RK1"},   // the rook stays on f1
        {"1k6/8/8/8/8/8/8/3RK3 w D - 0 1", "e1d1", "1k6/8/8/8/8/8/8/2KR4"},   // the rook stays on d1
        {"1k6/8/8/8/8/8/8/R5K1 w A - 0 1", "g1a1", "1k6/8/8/8/8/8/8/2KR4"},   // king g1, long way
        {"rk6/8/8/8/8/8/8/6K1 b a - 0 1", "b8a8", "2kr4/8/8/8/8/8/8/6K1"},    // Black, king b8
        {"4k1r1/8/8/8/8/8/8/K7 b g - 0 1", "e8g8", "5rk1/8/8/8/8/8/8/K7"},    // Black, rook beside
        {"r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1", "e1a1", "r3k2r/8/8/8/8/8/8/2KR3R"},  // the standard squares
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.move);
        ASSERT_EQ(setupFromFen(c.fen), 1);
        constexpr size_t BOARD_PART = offsetof(Position, gamePly);
        std::vector<unsigned char> before(BOARD_PART);
        std::memcpy(before.data(), &position, BOARD_PART);
        const Move m = legalMove(c.move);
        ASSERT_NE(m, 0u);
        EXPECT_TRUE(m & MOVE_CASTLING);
        makeMove(m);
        EXPECT_EQ(placement(), c.after);
        EXPECT_EQ(position.castling & (position.xside == WHITE ? 3 : 12), 0);
        EXPECT_EQ(position.castled[position.xside], 1);
        EXPECT_EQ(positionIsConsistent(), 1);
        unmakeMove(m);
        EXPECT_EQ(std::memcmp(before.data(), &position, BOARD_PART), 0);
    }
}

// Which castlings the legal list holds: blocked squares, attacked squares of the king's way, and a rook
// that hides an attack on the king's destination until it has moved.
TEST_F(Chess960, CastlingLegality) {
    const struct {
        const char* fen;
        const char* move;
        int legal;
    } cases[] = {
        {"1k6/8/8/8/8/8/8/RK6 w A - 0 1", "b1a1", 1},
        {"1k6/8/8/8/8/8/8/RKN5 w A - 0 1", "b1a1", 0},   // c1, the king's destination, is taken
        {"1k6/8/8/8/8/8/8/RK1N4 w A - 0 1", "b1a1", 0},  // d1, the rook's destination, is taken
        {"1k6/8/8/8/8/8/8/RK4N1 w A - 0 1", "b1a1", 1},  // nothing in the way
        {"k7/8/8/8/8/8/8/qR3K2 w B - 0 1", "f1b1", 0},   // the rook on b1 hides the queen's attack on c1
        {"k7/8/8/8/8/8/8/1R3K1q w B - 0 1", "f1b1", 0},  // the king in check
        {"k7/8/8/8/8/8/8/1R3K2 w B - 0 1", "f1b1", 1},
        {"k4r2/8/8/8/8/8/8/1R3K2 w B - 0 1", "f1b1", 0},  // in check along the file
        {"k2r4/8/8/8/8/8/8/1R3K2 w B - 0 1", "f1b1", 0},  // d1 on the king's way
        {"k1r5/8/8/8/8/8/8/1R3K2 w B - 0 1", "f1b1", 0},  // c1, the destination
        {"kr6/8/8/8/8/8/8/1R3K2 w B - 0 1", "f1b1", 1},   // only the rook crosses b1
        {"1k6/8/8/8/8/8/8/5KR1 w G - 0 1", "f1g1", 1},
        {"1k4r1/8/8/8/8/8/8/5KR1 w G - 0 1", "f1g1", 0},  // g1 attacked through the rook
        {"1k6/8/8/8/8/8/8/6KR w H - 0 1", "g1h1", 1},
        {"1k6/8/8/8/8/8/8/6KR w - - 0 1", "g1h1", 0},  // no right
        {"1k6/8/8/8/8/8/8/R5KR w HA - 0 1", "g1a1", 1},
        {"1k6/8/8/8/8/8/7b/R5KR w HA - 0 1", "g1a1", 0},  // in check from h2
        {"rk5r/8/8/8/8/8/8/1K6 b ha - 0 1", "b8h8", 1},
        {"rk5r/8/8/8/8/8/8/1K3R2 b ha - 0 1", "b8h8", 0},  // f8 attacked
        {"rk5r/8/8/8/8/8/8/1K3R2 b ha - 0 1", "b8a8", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.move);
        ASSERT_EQ(setupFromFen(c.fen), 1);
        const Move m = legalMove(c.move);
        EXPECT_EQ(m != 0 && (m & MOVE_CASTLING), c.legal == 1);
        EXPECT_EQ(countLegalMoves(), listLength());
    }
}

// Castling letters: Shredder's files and X-FEN's KQkq for the outermost rook, and the faults each gets a
// reason for, with the position before left as it was.
TEST_F(Chess960, CastlingFieldLetters) {
    const struct {
        const char* fen;
        const char* rook;  // White's king-side castling rook, or nullptr when the set-up fails
        const char* fault;
    } cases[] = {
        {"rk4rr/6pp/8/8/8/8/6PP/RK4RR w KQkq - 0 1", "h1", nullptr},  // K: the outermost rook
        {"rk4rr/6pp/8/8/8/8/6PP/RK4RR w GQkq - 0 1", "g1", nullptr},  // G: the inner one
        {"rk4rr/8/8/8/8/8/8/RK4RR w GH - 0 1", nullptr, "two rights on one wing"},
        {"rk4rr/8/8/8/8/8/8/RK4RR w KG - 0 1", nullptr, "two rights on one wing"},
        {"rk6/8/8/8/8/8/8/RK6 w C - 0 1", nullptr, "names no rook"},
        {"rk6/8/8/8/8/8/8/RK6 w K - 0 1", nullptr, "no rook on that wing"},
        {"rk6/8/8/8/8/8/1K6/R7 w A - 0 1", nullptr, "not on its first row"},
        {"r1k5/8/8/8/8/8/8/RK6 w Aa - 0 1", nullptr, "different files"},
        {"rk6/8/8/8/8/8/8/RK6 w Ax - 0 1", nullptr, "unknown letter"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "h1", nullptr},  // standard FEN
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        ASSERT_EQ(setupFromFen("4k3/8/8/8/8/8/8/4K3 w - - 0 1"), 1);
        const int ok = setupFromFen(c.fen);
        EXPECT_EQ(ok, c.rook != nullptr);
        if (!ok) {
            ASSERT_NE(setupFault, nullptr);
            EXPECT_NE(std::string(setupFault).find(c.fault), std::string::npos) << setupFault;
            EXPECT_EQ(placement(), "4k3/8/8/8/8/8/8/4K3");
            continue;
        }
        EXPECT_EQ(position.castling, CASTLE_WQ | CASTLE_WK | CASTLE_BQ | CASTLE_BK);
        EXPECT_STREQ(squareNames[position.castlingRookSquare[WHITE][1]], c.rook);
    }
    ASSERT_EQ(setupFromFen("rk4rr/6pp/8/8/8/8/6PP/RK4RR w GQkq - 0 1"), 1);
    EXPECT_NE(legalMove("b1g1"), 0u);
    EXPECT_EQ(legalMove("b1h1"), 0u);
}

// Move text under Chess960: the king takes its own rook; O-O and O-O-O (also o-o, 0-0); the standard
// two-square form when it names exactly one castling; a king step that is a plain move stays one.
TEST_F(Chess960, CastlingMoveText) {
    const struct {
        const char* fen;
        const char* text;
        const char* move;  // the king-takes-rook text of the move found, or nullptr for none
    } cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1", "e1h1", "e1h1"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1", "e1g1", "e1h1"},  // the standard form
        {"r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1", "e1c1", "e1a1"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1", "O-O-O", "e1a1"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b HAha - 0 1", "o-o", "e8h8"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b HAha - 0 1", "0-0-0", "e8a8"},
        {"1k6/8/8/8/8/8/8/5K1R w H - 0 1", "f1g1", "f1g1"},  // a king step, not the castling
        {"1k6/8/8/8/8/8/8/5K1R w H - 0 1", "O-O", "f1h1"},
        {"1k6/8/8/8/8/8/8/1K5R w H - 0 1", "b1d1", nullptr},  // no castling puts the king on d1
        {"1k6/8/8/8/8/8/8/1K5R w - - 0 1", "O-O", nullptr},
        {"1k6/8/8/8/8/8/8/1K5R w H - 0 1", "O-0", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.text);
        ASSERT_EQ(setupFromFen(c.fen), 1);
        const Move m = legalMove(c.text);
        if (c.move == nullptr) {
            EXPECT_EQ(m, 0u);
            continue;
        }
        char text[8];
        EXPECT_STREQ(moveToText(m, text), c.move);
    }
    ASSERT_EQ(setupFromFen("r3k2r/8/8/8/8/8/8/R3K2R w HAha - 0 1"), 1);
    setCastlingAsWords(1);
    char text[8];
    EXPECT_STREQ(moveToText(legalMove("e1h1"), text), "O-O");
    EXPECT_STREQ(moveToText(legalMove("e1a1"), text), "O-O-O");
    EXPECT_STREQ(moveToText(legalMove("e2e4") ? legalMove("e2e4") : legalMove("a1a2"), text), "a1a2");
    setCastlingAsWords(0);
}

// The key holds the rights in Chess960 (two positions that differ only in them differ in key), and a
// standard set-up's key is the one it always was, with or without Chess960 rules.
TEST_F(Chess960, KeysTellTheRightsApart) {
    ASSERT_EQ(setupFromFen("rk4r1/8/8/8/8/8/8/RK4R1 w GAga - 0 1"), 1);
    const HashKey all = position.key;
    ASSERT_EQ(setupFromFen("rk4r1/8/8/8/8/8/8/RK4R1 w Aga - 0 1"), 1);
    const HashKey withoutG = position.key;
    ASSERT_EQ(setupFromFen("rk4r1/8/8/8/8/8/8/RK4R1 w - - 0 1"), 1);
    const HashKey none = position.key;
    EXPECT_NE(all, withoutG);
    EXPECT_NE(withoutG, none);
    // Moving the rooks away and back loses their rights, and the key says so.
    ASSERT_EQ(setupFromFen("rk4r1/8/8/8/8/8/8/RK4R1 w GAga - 0 1"), 1);
    ASSERT_TRUE(play("g1g2 g8g7 g2g1 g7g8"));
    EXPECT_EQ(position.castling, CASTLE_WQ | CASTLE_BQ);
    EXPECT_EQ(positionIsConsistent(), 1);
    const HashKey afterPlay = position.key;
    takeBack();
    EXPECT_EQ(position.key, all);
    ASSERT_EQ(setupFromFen("rk4r1/8/8/8/8/8/8/RK4R1 w Aa - 0 1"), 1);
    EXPECT_EQ(afterPlay, position.key);

    setChess960Setups(0);
    ASSERT_EQ(setupFromFen(START_FEN), 1);
    const HashKey standard = position.key;
    setChess960Setups(1);
    ASSERT_EQ(setupFromFen(START_FEN), 1);
    EXPECT_NE(position.key, standard);  // the Chess960 rights are in it
    ASSERT_EQ(setupFromFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1"), 1);
    EXPECT_EQ(position.key, standard);  // without rights, the same position has the same key
}
