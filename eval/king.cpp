#include "eval/king.h"

#include "eval/attack_map.h"
#include "eval/pst.h"
#include "position/attacks.h"
#include "position/position.h"
#include "position/sliders.h"
#include "position/tables.h"

static constexpr int32_t KING_FILE_BONUS[8] = {0, 0, 3, 4, 4, 3, 0, 0};

constexpr int32_t KING_VALUE = 1000000;
constexpr int LONG_DIAGONAL_PENALTY = 4;
constexpr int NO_SHELTER_PENALTY = 8;
constexpr int CASTLED_KING_SIDE_BONUS = 10;
constexpr int CASTLED_QUEEN_SIDE_BONUS = 2;
constexpr int NO_CASTLING_PENALTY = 20;
constexpr int LONE_KING_LOST = 20000;         // far below the mate scores, far above any positional term
constexpr int BISHOP_KNIGHT_NEAR_MATE = 212;  // with fewer than three escape squares
constexpr int BISHOP_KNIGHT = 200;
constexpr int BISHOP_KNIGHT_EDGE_PENALTY = 10;
constexpr int TWO_KNIGHTS = 400;          // two knights cannot force mate
constexpr int TWO_KNIGHTS_CRAMPED = 388;  // with fewer than three escape squares

// Pawn squares of a castled king's shelter, by colour: the knight's-file pawn at home, the rook's-file
// pawn at home or one step up.
struct ShelterSquares {
    int knightPawn;
    int rookPawnHome;
    int rookPawnAdvanced;
};
static constexpr ShelterSquares KING_SIDE_SHELTER[2] = {{54, 55, 47}, {14, 15, 23}};  // g2 h2 h3; g7 h7 h6
static constexpr ShelterSquares QUEEN_SIDE_SHELTER[2] = {{49, 48, 40}, {9, 8, 16}};   // b2 a2 a3; b7 a7 a6
static constexpr int KING_SIDE_RIGHT[2] = {CASTLE_WK, CASTLE_BK};
static constexpr int QUEEN_SIDE_RIGHT[2] = {CASTLE_WQ, CASTLE_BQ};

int lightBishopOf(int color) {
    return (lightSquares & position.pieces[BISHOP] & position.occupied[color]) != 0;
}

static bool hasPawnOn(int side, int sq) { return bitAt(position.pawns[side], sq); }

// The king and that wing's castling rook (0 the queen's, 1 the king's) stand at home and the right is
// still held. Home is where the set-up found them: e1 and the corners in standard chess.
static bool isCastlingSideOpen(int side, int wing, int right) {
    const int rookHome = position.castlingRookSquare[side][wing];
    return position.kingSquare[side] == position.castlingKingSquare[side] &&
           position.board[rookHome] == ROOK && position.colorAt[rookHome] == side &&
           (position.castling & right);
}

// Enemy pressure on the lines through the king: squares next to or in line with it, up to the first
// piece, that enemy pieces of the line's kinds attack (the flags do not say along which line).
static int countThreats(int side, int ks) {
    int xside = side ^ 1;
    const Bitboard* by = attackedBy[xside];
    const Bitboard occupied = position.occupied[WHITE] | position.occupied[BLACK];
    const Bitboard notEnemy = ~position.occupied[xside];
    Bitboard diagonalThreats = 0, diagonalQueenThreats = 0, straightThreats = 0, straightQueenThreats = 0;
    if (by[BISHOP] | by[QUEEN]) {
        Bitboard lines = bishopAttacks(ks, occupied) & notEnemy;
        diagonalThreats = lines & by[BISHOP];
        diagonalQueenThreats = lines & by[QUEEN];
    }
    if (by[ROOK] | by[QUEEN]) {
        Bitboard lines = rookAttacks(ks, occupied) & notEnemy;
        straightThreats = lines & by[ROOK];
        straightQueenThreats = lines & by[QUEEN];
    }
    Bitboard knightThreats = knightAttacks(ks) & notEnemy & by[KNIGHT];
    // Most kings are under no such pressure at all.
    if (!(diagonalThreats | diagonalQueenThreats | straightThreats | straightQueenThreats | knightThreats))
        return 0;
    return squaresInSparse(diagonalThreats) + squaresInSparse(diagonalQueenThreats) +
           squaresInSparse(straightThreats) + squaresInSparse(straightQueenThreats) +
           squaresInSparse(knightThreats);
}

// The lone king's value against what the opponent has left (its pawns do not count).
static int bareKingValue(int side, int ks, int escapes, int v) {
    int xside = side ^ 1;
    const int32_t* count = position.pieceCount[xside];
    int w = 2 * count[KNIGHT] + 3 * count[BISHOP] + 6 * count[ROOK] + 10 * count[QUEEN];
    if (w >= 6) return v - LONE_KING_LOST;
    if (w == 5) {
        // Bishop and knight mate only in a corner of the bishop's colour: keep the king away from those.
        int base = escapes < 3 ? v - BISHOP_KNIGHT_NEAR_MATE : v - BISHOP_KNIGHT;
        int corner;
        if (lightBishopOf(xside)) {
            int a = squareDistance(SQ_A8, ks);
            int b = squareDistance(SQ_H1, ks);
            corner = a < b ? a : b;
        } else {
            int a = squareDistance(SQ_A1, ks);
            int b = squareDistance(SQ_H8, ks);
            corner = a < b ? a : b;
        }
        v = base + 2 * corner;
        int file = squareFile(ks);
        int row = squareRow(ks);
        if (row == 0 || row == 7 || file == 0 || file == 7) v -= BISHOP_KNIGHT_EDGE_PENALTY;
        return v;
    }
    if (w == 4) return escapes >= 3 ? v + TWO_KNIGHTS : v + TWO_KNIGHTS_CRAMPED;
    return v + LONE_KING_LOST;
}

int kingSafety(int side) {
    int xside = side ^ 1;
    int ks = position.kingSquare[side];
    int kf = squareFile(ks);
    const int32_t* enemyCount = position.pieceCount[xside];
    bool bare = position.material[side] == KING_VALUE;
    int threats = bare ? 0 : countThreats(side, ks);

    int escapes = squaresUpToThree(
        kingMask[ks] & ~(position.occupied[WHITE] | position.occupied[BLACK] | attackedSquares[xside]));
    int v;
    if (escapes == 0) {
        v = threats > 0 ? -8 : -4;
    } else if (escapes == 1) {
        v = -2;
    } else if (escapes == 2) {
        v = -1;
    } else {
        v = 0;
    }
    if (bare) return bareKingValue(side, ks, escapes, v);
    if (enemyCount[QUEEN] == 0) {
        if (threats == 1) v -= 4;
        if (threats >= 2) v -= 5;
        return v;
    }
    if (!(kingMask[ks] & position.pawns[side])) v -= NO_SHELTER_PENALTY;
    if (threats > 0) v -= threats * threats + 5;
    if (enemyCount[ROOK] == 0 && enemyCount[BISHOP] == 0 && enemyCount[KNIGHT] == 0) return v;

    const int32_t* pawnsOnFile = position.pawnsOnFile[side];
    int neighbours = 0;
    for (int g = kf - 1; g <= kf + 1; g++) {
        if (g < 0 || g > 7) continue;
        if (pawnsOnFile[g] == 0) {
            v -= g == kf ? 8 : 4;
        } else if ((g > 0 && pawnsOnFile[g - 1]) || (g < 7 && pawnsOnFile[g + 1])) {
            neighbours++;
        }
    }
    if (neighbours == 0) v -= 16;
    if (neighbours == 1) v -= 4;

    if (position.castled[side] > 0) {
        const ShelterSquares* shelter;
        if (kf > 4) {
            v += CASTLED_KING_SIDE_BONUS;
            shelter = &KING_SIDE_SHELTER[side];
        } else {
            v += CASTLED_QUEEN_SIDE_BONUS;
            shelter = &QUEEN_SIDE_SHELTER[side];
        }
        if (hasPawnOn(side, shelter->knightPawn)) {
            if (hasPawnOn(side, shelter->rookPawnHome)) {
                v += 4;
            } else if (hasPawnOn(side, shelter->rookPawnAdvanced)) {
                v += 3;
            } else {
                v += 2;
            }
        }
        return v;
    }
    bool kingSide = isCastlingSideOpen(side, 1, KING_SIDE_RIGHT[side]);
    bool queenSide = isCastlingSideOpen(side, 0, QUEEN_SIDE_RIGHT[side]);
    if (kingSide && queenSide) return v;
    if (kingSide) return v - 2;
    if (queenSide) return v - 4;
    return v - NO_CASTLING_PENALTY;
}

void addKingTerm(ColorPass& pass, int sq) {
    int side = pass.side;
    int xside = side ^ 1;
    int32_t k = pieceSquare[side][KING][sq];
    pass.acc -= k;
    double w = position.pieceCount[side][PAWN] > 0 ? pass.materialPhase : 0;
    int32_t k2 = w > 0.5 ? k + KING_FILE_BONUS[squareFile(sq)] : k;
    // A weight of 1 (a full enemy set) or 0 (no own pawns, or only pawns against the king) makes each
    // product an integer or a zero, so that both sums are exact and the truncation has nothing to cut.
    if (w == 1) {
        pass.acc -= k2;
    } else if (w == 0) {
        pass.acc += k2;
    } else {
        EvalReal weight = w;
        pass.acc = static_cast<int32_t>((pass.acc + EvalReal(-k2) * weight) + EvalReal(k2) * (1 - weight));
    }
    pass.acc += kingSafety(side);
    if (position.pieceCount[xside][QUEEN] == 0) return;

    // An open long diagonal next to the king, with an enemy bishop of that colour to use it.
    Bitboard enemyBishops = position.pieces[BISHOP] & position.occupied[xside];
    Bitboard ownBishops = position.pieces[BISHOP] & position.occupied[side];
    struct LongDiagonal {
        Bitboard squares;
        Bitboard squareColor;
    };
    const LongDiagonal diagonals[2] = {{diagonalMask[SQ_A1], darkSquares},
                                       {antiDiagonalMask[SQ_A8], lightSquares}};
    for (const LongDiagonal& diagonal : diagonals) {
        if (!(position.pawns[side] & diagonal.squares) && (kingMask[sq] & diagonal.squares) &&
            (enemyBishops & diagonal.squareColor) && !(ownBishops & diagonal.squares)) {
            pass.acc -= LONG_DIAGONAL_PENALTY;
            return;
        }
    }
}
