#include "movegen/perft.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "position/position.h"
#include "position/setup.h"
#include "tests/movegen/move_list_text.h"
#include "tests/movegen/reference_movegen.h"

namespace {

// A second, independent move counter for the totals that no published table gives: our generator writes
// no rook or bishop promotions, so every tree with a promotion in it needs its own count. It shares nothing
// with the engine: a plain mailbox board copied at every move, the attack test by looking outwards from
// the square, and the rules written out again. With allPromotions set it also writes the rook and bishop
// promotions, and then reproduces the published totals of the standard positions.
struct RefBoard {
    char square[64];  // '.' when empty, upper case White, lower case Black; index 0 is a8
    int side;         // 0 White, 1 Black
    int castling;     // the engine's right bits
    int ep;           // en-passant target, -1 for none
};

struct RefMove {
    int from;
    int to;
    char promotion;  // upper-case piece letter or 0
    bool enPassant;
    bool castling;
};

int refColor(char c) {
    if (c == '.') return 2;
    return std::isupper(static_cast<unsigned char>(c)) ? 0 : 1;
}

char refPiece(char type, int color) {
    return color == 0 ? type : static_cast<char>(std::tolower(static_cast<unsigned char>(type)));
}

char refAt(const RefBoard& b, int row, int file) {
    if (row < 0 || row > 7 || file < 0 || file > 7) return '#';
    return b.square[row * 8 + file];
}

bool refParse(const char* fen, RefBoard& b) {
    char placement[128], side[8], rights[8], ep[8];
    if (std::sscanf(fen, "%127s %7s %7s %7s", placement, side, rights, ep) != 4) return false;
    std::memset(b.square, '.', sizeof b.square);
    int sq = 0;
    for (const char* c = placement; *c; ++c) {
        if (*c == '/') continue;
        if (std::isdigit(static_cast<unsigned char>(*c))) {
            sq += *c - '0';
        } else {
            if (sq > 63) return false;
            b.square[sq++] = *c;
        }
    }
    b.side = side[0] == 'b' ? 1 : 0;
    b.castling = 0;
    for (const char* c = rights; *c; ++c) {
        if (*c == 'Q') b.castling |= CASTLE_WQ;
        if (*c == 'K') b.castling |= CASTLE_WK;
        if (*c == 'q') b.castling |= CASTLE_BQ;
        if (*c == 'k') b.castling |= CASTLE_BK;
    }
    b.ep = ep[0] == '-' ? -1 : (7 - (ep[1] - '1')) * 8 + (ep[0] - 'a');
    return true;
}

bool refAttacked(const RefBoard& b, int sq, int by) {
    const int row = sq / 8;
    const int file = sq % 8;
    // A pawn that attacks the square stands one row nearer its own side.
    const int pawnRow = by == 0 ? row + 1 : row - 1;
    if (refAt(b, pawnRow, file - 1) == refPiece('P', by) || refAt(b, pawnRow, file + 1) == refPiece('P', by))
        return true;
    static const int jumps[8][2] = {{1, 2}, {2, 1}, {-1, 2}, {-2, 1}, {1, -2}, {2, -1}, {-1, -2}, {-2, -1}};
    for (const auto& j : jumps)
        if (refAt(b, row + j[0], file + j[1]) == refPiece('N', by)) return true;
    for (int dr = -1; dr <= 1; ++dr)
        for (int df = -1; df <= 1; ++df) {
            if (dr == 0 && df == 0) continue;
            if (refAt(b, row + dr, file + df) == refPiece('K', by)) return true;
            const char slider = dr == 0 || df == 0 ? 'R' : 'B';
            for (int k = 1;; ++k) {
                const char c = refAt(b, row + k * dr, file + k * df);
                if (c == '.') continue;
                if (c == refPiece(slider, by) || c == refPiece('Q', by)) return true;
                break;
            }
        }
    return false;
}

void refPawnMove(std::vector<RefMove>& out, int from, int to, bool allPromotions) {
    if (to / 8 == 0 || to / 8 == 7) {
        out.push_back({from, to, 'Q', false, false});
        out.push_back({from, to, 'N', false, false});
        if (allPromotions) {
            out.push_back({from, to, 'R', false, false});
            out.push_back({from, to, 'B', false, false});
        }
    } else {
        out.push_back({from, to, 0, false, false});
    }
}

std::vector<RefMove> refMoves(const RefBoard& b, bool allPromotions) {
    std::vector<RefMove> out;
    const int us = b.side;
    for (int from = 0; from < 64; ++from) {
        const char c = b.square[from];
        if (refColor(c) != us) continue;
        const int row = from / 8;
        const int file = from % 8;
        const char type = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (type == 'P') {
            const int dr = us == 0 ? -1 : 1;
            if (refAt(b, row + dr, file) == '.') {
                refPawnMove(out, from, from + 8 * dr, allPromotions);
                const int startRow = us == 0 ? 6 : 1;
                if (row == startRow && refAt(b, row + 2 * dr, file) == '.')
                    out.push_back({from, from + 16 * dr, 0, false, false});
            }
            for (int df = -1; df <= 1; df += 2) {
                const char target = refAt(b, row + dr, file + df);
                if (target == '#') continue;
                const int to = (row + dr) * 8 + file + df;
                if (refColor(target) == 1 - us) refPawnMove(out, from, to, allPromotions);
                if (to == b.ep) out.push_back({from, to, 0, true, false});
            }
            continue;
        }
        auto addTarget = [&](int r, int f) {
            const char target = refAt(b, r, f);
            if (target == '#' || refColor(target) == us) return false;
            out.push_back({from, r * 8 + f, 0, false, false});
            return target == '.';
        };
        if (type == 'N') {
            static const int jumps[8][2] = {{1, 2},  {2, 1},  {-1, 2},  {-2, 1},
                                            {1, -2}, {2, -1}, {-1, -2}, {-2, -1}};
            for (const auto& j : jumps) addTarget(row + j[0], file + j[1]);
            continue;
        }
        for (int dr = -1; dr <= 1; ++dr)
            for (int df = -1; df <= 1; ++df) {
                if (dr == 0 && df == 0) continue;
                const bool straight = dr == 0 || df == 0;
                if (type == 'K') {
                    addTarget(row + dr, file + df);
                } else if (type == 'Q' || (type == 'R' && straight) || (type == 'B' && !straight)) {
                    for (int k = 1; addTarget(row + k * dr, file + k * df); ++k) {
                    }
                }
            }
    }
    // Castling: right, king and rook at home, empty squares between, and the king's three squares safe.
    const int home = us == 0 ? 60 : 4;
    const int them = 1 - us;
    const int kingSide = us == 0 ? CASTLE_WK : CASTLE_BK;
    const int queenSide = us == 0 ? CASTLE_WQ : CASTLE_BQ;
    const char king = refPiece('K', us);
    const char rook = refPiece('R', us);
    if (b.square[home] == king && (b.castling & kingSide) && b.square[home + 1] == '.' &&
        b.square[home + 2] == '.' && b.square[home + 3] == rook && !refAttacked(b, home, them) &&
        !refAttacked(b, home + 1, them) && !refAttacked(b, home + 2, them))
        out.push_back({home, home + 2, 0, false, true});
    if (b.square[home] == king && (b.castling & queenSide) && b.square[home - 1] == '.' &&
        b.square[home - 2] == '.' && b.square[home - 3] == '.' && b.square[home - 4] == rook &&
        !refAttacked(b, home, them) && !refAttacked(b, home - 1, them) && !refAttacked(b, home - 2, them))
        out.push_back({home, home - 2, 0, false, true});
    return out;
}

// The rights a rook takes with it when it leaves or is taken on its corner.
int refCornerRight(int sq, char piece) {
    if (piece == 'R' && sq == 56) return CASTLE_WQ;
    if (piece == 'R' && sq == 63) return CASTLE_WK;
    if (piece == 'r' && sq == 0) return CASTLE_BQ;
    if (piece == 'r' && sq == 7) return CASTLE_BK;
    return 0;
}

RefBoard refMake(const RefBoard& b, const RefMove& m) {
    RefBoard next = b;
    const char piece = b.square[m.from];
    const char captured = b.square[m.to];
    next.square[m.from] = '.';
    next.square[m.to] = m.promotion ? refPiece(m.promotion, b.side) : piece;
    if (m.enPassant) next.square[m.to + (b.side == 0 ? 8 : -8)] = '.';
    if (m.castling) {
        const bool kingSide = m.to > m.from;
        const int rookFrom = kingSide ? m.from + 3 : m.from - 4;
        const int rookTo = kingSide ? m.from + 1 : m.from - 1;
        next.square[rookTo] = next.square[rookFrom];
        next.square[rookFrom] = '.';
    }
    if (piece == 'K') next.castling &= ~(CASTLE_WQ | CASTLE_WK);
    if (piece == 'k') next.castling &= ~(CASTLE_BQ | CASTLE_BK);
    next.castling &= ~refCornerRight(m.from, piece);
    next.castling &= ~refCornerRight(m.to, captured);
    const bool doubleStep = (piece == 'P' || piece == 'p') && (m.to - m.from == 16 || m.from - m.to == 16);
    next.ep = doubleStep ? (m.from + m.to) / 2 : -1;
    next.side = 1 - b.side;
    return next;
}

uint64_t refPerft(const RefBoard& b, int depth, bool allPromotions) {
    if (depth == 0) return 1;
    uint64_t leaves = 0;
    const char king = refPiece('K', b.side);
    for (const RefMove& m : refMoves(b, allPromotions)) {
        const RefBoard next = refMake(b, m);
        const int kingSq = static_cast<int>(std::strchr(next.square, king) - next.square);
        if (refAttacked(next, kingSq, next.side)) continue;
        leaves += refPerft(next, depth - 1, allPromotions);
    }
    return leaves;
}

struct PerftCase {
    const char* fen;
    int depth;
    uint64_t nodes;
};

constexpr const char* KIWIPETE = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
constexpr const char* ENDGAME = "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1";
constexpr const char* PROMOTIONS = "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1";
constexpr const char* PROMOTION_CHECK = "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8";
constexpr const char* MIDDLEGAME = "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10";
constexpr const char* CORNERS = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
constexpr const char* CORNER_BISHOPS = "r3k2r/1b4bq/8/8/8/8/7B/R3K2R w KQkq - 0 1";
constexpr const char* EP_OUT_OF_CHECK = "8/8/8/4k3/3Pp3/8/8/4K3 b - d3 0 1";
constexpr const char* EP_GIVES_CHECK = "8/8/1k6/2b5/2pP4/8/5K2/8 b - d3 0 1";
constexpr const char* EP_PINNED = "8/8/8/K1pP3r/8/8/8/7k w - c6 0 1";
constexpr const char* EP_PINNED_IN_TREE = "3k4/3p4/8/K1P4r/8/8/8/8 b - - 0 1";

// How the expected totals were obtained. Where no promotion happens within the depth, the published total
// holds: the start position, ENDGAME, MIDDLEGAME, KIWIPETE to depth 3, PROMOTIONS at depth 1, and the
// pawnless CORNERS and CORNER_BISHOPS at the published depths (they lose castling rights by captures on the
// corners). Every other row (the deeper rows of KIWIPETE, PROMOTIONS and PROMOTION_CHECK, which lack the
// rook and bishop promotions of the published totals; CORNER_BISHOPS at depth 3; the en-passant rows) was
// counted with the reference counter above, which in turn gives the published totals of PUBLISHED_CASES
// when it writes all four promotions. The slow test ReferenceCounterAgrees recounts the default table.
constexpr PerftCase PERFT_CASES[] = {
    {START_FEN, 1, 20},
    {START_FEN, 2, 400},
    {START_FEN, 3, 8902},
    {START_FEN, 4, 197281},
    {KIWIPETE, 1, 48},
    {KIWIPETE, 2, 2039},
    {KIWIPETE, 3, 97862},
    {ENDGAME, 1, 14},
    {ENDGAME, 2, 191},
    {ENDGAME, 3, 2812},
    {ENDGAME, 4, 43238},
    {ENDGAME, 5, 674624},
    {PROMOTIONS, 1, 6},
    {PROMOTIONS, 2, 240},
    {PROMOTIONS, 3, 8549},
    {PROMOTIONS, 4, 354089},
    {PROMOTION_CHECK, 1, 42},
    {PROMOTION_CHECK, 2, 1414},
    {PROMOTION_CHECK, 3, 56881},
    {MIDDLEGAME, 1, 46},
    {MIDDLEGAME, 2, 2079},
    {MIDDLEGAME, 3, 89890},
    {CORNERS, 3, 13744},
    {CORNERS, 4, 314346},
    {CORNER_BISHOPS, 3, 27826},
    {EP_OUT_OF_CHECK, 6, 95568},
    {EP_GIVES_CHECK, 6, 1439476},
    {EP_PINNED, 6, 745835},
    {EP_PINNED_IN_TREE, 6, 1132986},
};

// The deep rows, left out of the default run.
constexpr PerftCase SLOW_PERFT_CASES[] = {
    {START_FEN, 5, 4865609},       {START_FEN, 6, 119060324}, {KIWIPETE, 4, 4078017},
    {PROMOTION_CHECK, 4, 1918444}, {MIDDLEGAME, 4, 3894594},  {CORNERS, 5, 7594526},
    {CORNER_BISHOPS, 4, 1274206},
};

// Published totals, which count every promotion piece.
constexpr PerftCase PUBLISHED_CASES[] = {
    {KIWIPETE, 4, 4085603},      {PROMOTIONS, 3, 9467},        {PROMOTIONS, 4, 422333},
    {PROMOTION_CHECK, 3, 62379}, {EP_GIVES_CHECK, 6, 1440467}, {EP_PINNED_IN_TREE, 6, 1134888},
};

constexpr const char* PROMOTIONS_MIRRORED =
    "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1";
constexpr const char* PROMOTION_RACE = "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1";
constexpr const char* PINNED_PROMOTION = "k6b/6P1/8/8/8/8/8/K7 w - - 0 1";

// Every legal move counted, promotions to all four pieces: the published totals of the start position,
// Kiwipete and the usual positions (Debian's Stockfish 15.1 `go perft` gives each of them too), and the
// totals Stockfish gives for PINNED_PROMOTION, whose pawn can only take its pinner, promoting.
constexpr PerftCase ALL_MOVES_CASES[] = {
    {START_FEN, 4, 197281},       {KIWIPETE, 3, 97862},
    {ENDGAME, 5, 674624},         {PROMOTIONS, 1, 6},
    {PROMOTIONS, 2, 264},         {PROMOTIONS, 3, 9467},
    {PROMOTIONS, 4, 422333},      {PROMOTIONS_MIRRORED, 4, 422333},
    {PROMOTION_CHECK, 1, 44},     {PROMOTION_CHECK, 2, 1486},
    {PROMOTION_CHECK, 3, 62379},  {MIDDLEGAME, 3, 89890},
    {PROMOTION_RACE, 1, 24},      {PROMOTION_RACE, 2, 496},
    {PROMOTION_RACE, 3, 9483},    {PROMOTION_RACE, 4, 182838},
    {PINNED_PROMOTION, 1, 7},     {PINNED_PROMOTION, 4, 1553},
    {EP_GIVES_CHECK, 6, 1440467}, {EP_PINNED_IN_TREE, 6, 1134888},
};

constexpr PerftCase SLOW_ALL_MOVES_CASES[] = {
    {START_FEN, 5, 4865609},      {KIWIPETE, 4, 4085603},        {ENDGAME, 6, 11030083},
    {PROMOTIONS, 5, 15833292},    {PROMOTION_CHECK, 4, 2103487}, {MIDDLEGAME, 4, 3894594},
    {PROMOTION_RACE, 5, 3605103},
};

void expectEngineCounts(const PerftCase* cases, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const PerftCase& c = cases[i];
        SCOPED_TRACE(std::string(c.fen) + " depth " + std::to_string(c.depth));
        ASSERT_EQ(setupFromFen(c.fen), 1);
        EXPECT_EQ(perft(c.depth), c.nodes);
        EXPECT_EQ(searchPly, 0);
        EXPECT_EQ(positionIsConsistent(), 1);
    }
}

}  // namespace

TEST(Perft, MatchesReferenceCounts) { expectEngineCounts(PERFT_CASES, std::size(PERFT_CASES)); }

TEST(PerftSlow, MatchesReferenceCountsDeep) {
    expectEngineCounts(SLOW_PERFT_CASES, std::size(SLOW_PERFT_CASES));
}

namespace {

// The plain counter and the table counter both, counting every legal move; the table is small enough for
// its entries to be overwritten.
void expectAllMovesCounts(const PerftCase* cases, size_t count) {
    std::vector<PerftEntry> entries(size_t{1} << 16);
    PerftTable table{entries.data(), entries.size() - 1};
    for (size_t i = 0; i < count; ++i) {
        const PerftCase& c = cases[i];
        SCOPED_TRACE(std::string(c.fen) + " depth " + std::to_string(c.depth));
        ASSERT_EQ(setupFromFen(c.fen), 1);
        EXPECT_EQ(perft(c.depth, PERFT_ALL_MOVES), c.nodes);
        EXPECT_EQ(perftWithTable(c.depth, table, PERFT_ALL_MOVES), c.nodes);
        EXPECT_EQ(searchPly, 0);
        EXPECT_EQ(positionIsConsistent(), 1);
    }
}

}  // namespace

TEST(Perft, AllMovesGiveThePublishedTotals) {
    expectAllMovesCounts(ALL_MOVES_CASES, std::size(ALL_MOVES_CASES));
}

TEST(PerftSlow, AllMovesGiveThePublishedTotalsDeep) {
    expectAllMovesCounts(SLOW_ALL_MOVES_CASES, std::size(SLOW_ALL_MOVES_CASES));
}

// The engine's own count stays that of its generator: the promotion race counts 285 at depth 2, where all
// moves are 496.
TEST(Perft, EngineMovesLeaveOutTheRookAndBishopPromotions) {
    ASSERT_EQ(setupFromFen(PROMOTION_RACE), 1);
    EXPECT_EQ(perft(2), 285u);
    EXPECT_EQ(perft(2, PERFT_ENGINE_MOVES), 285u);
    EXPECT_EQ(countLegalMoves(PERFT_ENGINE_MOVES), 18);
    EXPECT_EQ(countLegalMoves(PERFT_ALL_MOVES), 24);
    // A queen promotion g2g1 and a capturing one g2h1, turned into the rook and bishop ones.
    constexpr int G2 = 54, G1 = 62, H1 = 63;
    EXPECT_EQ(underPromotion(encodeMove(G2, G1, QUEEN, MOVE_PROMOTION), ROOK),
              encodeMove(G2, G1, ROOK, MOVE_PROMOTION));
    EXPECT_EQ(underPromotion(encodeMove(G2, H1, QUEEN, MOVE_PROMOTION | MOVE_CAPTURE), BISHOP),
              encodeMove(G2, H1, BISHOP, MOVE_PROMOTION | MOVE_CAPTURE));
}

TEST(Perft, DepthZeroAndKingCapture) {
    ASSERT_EQ(setupFromFen(START_FEN), 1);
    EXPECT_EQ(perft(0), 1u);
    // White to move could take the black king: no tree at all.
    ASSERT_EQ(setupFromFen("4k3/4R3/8/8/8/8/8/4K3 w - - 0 1"), 1);
    EXPECT_EQ(perft(3), 0u);
}

// Reproduces the default table with the reference counter, so that every derived total can be checked.
TEST(PerftSlow, ReferenceCounterAgrees) {
    for (const PerftCase& c : PERFT_CASES) {
        SCOPED_TRACE(std::string(c.fen) + " depth " + std::to_string(c.depth));
        RefBoard board;
        ASSERT_TRUE(refParse(c.fen, board));
        EXPECT_EQ(refPerft(board, c.depth, false), c.nodes);
    }
}

// The reference counter itself, held against published totals of trees with promotions in them.
TEST(PerftSlow, ReferenceCounterGivesPublishedTotals) {
    for (const PerftCase& c : PUBLISHED_CASES) {
        SCOPED_TRACE(std::string(c.fen) + " depth " + std::to_string(c.depth));
        RefBoard board;
        ASSERT_TRUE(refParse(c.fen, board));
        EXPECT_EQ(refPerft(board, c.depth, true), c.nodes);
    }
}

// Counting every legal move, the engine's counter and the reference counter agree over the default table.
TEST(PerftSlow, AllMovesMatchTheReferenceCounter) {
    for (const PerftCase& c : PERFT_CASES) {
        SCOPED_TRACE(std::string(c.fen) + " depth " + std::to_string(c.depth));
        RefBoard board;
        ASSERT_TRUE(refParse(c.fen, board));
        ASSERT_EQ(setupFromFen(c.fen), 1);
        EXPECT_EQ(perft(c.depth, PERFT_ALL_MOVES), refPerft(board, c.depth, true));
    }
}

namespace {

// A zeroed table of 2^bits entries.
struct OwnedPerftTable {
    explicit OwnedPerftTable(int bits)
        : entries(size_t{1} << bits), table{entries.data(), (uint64_t{1} << bits) - 1} {}
    std::vector<PerftEntry> entries;
    PerftTable table;
};

}  // namespace

// The table never changes a count: with room for every subtree, and with a table so small that entries
// are overwritten all the time, the totals equal the plain counter's, also when one table serves several
// trees and when the same tree is counted again from a filled table.
TEST(Perft, TableGivesThePlainCounts) {
    for (int bits : {4, 18}) {
        SCOPED_TRACE("table bits " + std::to_string(bits));
        OwnedPerftTable shared(bits);
        // The large table counts every tree a second time, now mostly from its entries.
        for (int pass = 0; pass < (bits > 4 ? 2 : 1); ++pass) {
            for (const PerftCase& c : PERFT_CASES) {
                SCOPED_TRACE(std::string(c.fen) + " depth " + std::to_string(c.depth));
                ASSERT_EQ(setupFromFen(c.fen), 1);
                EXPECT_EQ(perftWithTable(c.depth, shared.table), c.nodes);
                EXPECT_EQ(searchPly, 0);
                EXPECT_EQ(positionIsConsistent(), 1);
            }
        }
    }
    OwnedPerftTable table(10);
    ASSERT_EQ(setupFromFen(START_FEN), 1);
    EXPECT_EQ(perftWithTable(0, table.table), 1u);
    ASSERT_EQ(setupFromFen("4k3/4R3/8/8/8/8/8/4K3 w - - 0 1"), 1);
    EXPECT_EQ(perftWithTable(1, table.table), 0u);
    EXPECT_EQ(perftWithTable(3, table.table), 0u);
}

TEST(PerftSlow, TableGivesThePlainCountsDeep) {
    OwnedPerftTable table(20);
    for (const PerftCase& c : SLOW_PERFT_CASES) {
        SCOPED_TRACE(std::string(c.fen) + " depth " + std::to_string(c.depth));
        ASSERT_EQ(setupFromFen(c.fen), 1);
        EXPECT_EQ(perftWithTable(c.depth, table.table), c.nodes);
    }
}

// The count without a list is the length of the legal list, 0 where the side to move can take the king,
// at every node of the reference trees and in the positions illegal moves lead to.
static void expectCountIsTheListsLength(int deeper) {
    for (const ReferenceTree& tree : REFERENCE_TREES) {
        SCOPED_TRACE(tree.fen);
        ASSERT_EQ(setupFromFen(tree.fen), 1);
        std::string firstDifference;
        int nodes = 0;
        auto visit = [&] {
            ++nodes;
            const int count = countLegalMoves();
            const int expected = referenceGenerateLegalMoves() ? listLength() : 0;
            if (firstDifference.empty() && count != expected)
                firstDifference = "node " + std::to_string(nodes) + ": " + std::to_string(count) + " for " +
                                  std::to_string(expected) + ": " + listText();
        };
        walkReferenceTree(tree.depth + deeper, true, visit);
        EXPECT_EQ(firstDifference, "");
        searchPly = 0;
    }
}

TEST(Perft, LegalMoveCountIsTheLegalListsLength) { expectCountIsTheListsLength(0); }
TEST(PerftSlow, LegalMoveCountIsTheLegalListsLengthDeeper) { expectCountIsTheListsLength(1); }

// Positions that differ only in the side to move, the castling rights or a usable en-passant capture have
// different keys; a double step with no pawn beside it to take it changes nothing below, and nor the key.
TEST(Perft, KeyTellsSideCastlingAndEnPassantApart) {
    struct Pair {
        const char* first;
        const char* second;
        bool same;
    };
    const Pair PAIRS[] = {
        {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "4k3/8/8/8/8/8/8/R3K2R b KQ - 0 1", false},
        {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "4k3/8/8/8/8/8/8/R3K2R w K - 0 1", false},
        {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", "4k3/8/8/8/8/8/8/R3K2R w KQ - 5 9", true},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1", false},
        {"4k3/8/8/3p3P/8/8/8/4K3 w - d6 0 1", "4k3/8/8/3p3P/8/8/8/4K3 w - - 0 1", true},
    };
    for (const Pair& pair : PAIRS) {
        SCOPED_TRACE(std::string(pair.first) + " / " + pair.second);
        ASSERT_EQ(setupFromFen(pair.first), 1);
        const uint64_t first = perftKey();
        ASSERT_EQ(setupFromFen(pair.second), 1);
        EXPECT_EQ(first == perftKey(), pair.same);
    }
}
