#include "eval/pieces.h"

#include "eval/attack_map.h"
#include "position/attacks.h"
#include "position/position.h"
#include "position/sliders.h"
#include "position/tables.h"

static constexpr int32_t ROOK_FILE_BONUS[8] = {1, 1, 2, 3, 3, 2, 1, 1};
static constexpr int32_t OUTPOST_FILE_BONUS[8] = {0, 1, 2, 4, 4, 2, 1, 0};
// 2 on the two long diagonals, 1 on the diagonals next to them.
static constexpr int32_t DIAGONAL_BONUS[64] = {
    2, 1, 0, 0, 0, 0, 1, 2, 1, 2, 1, 0, 0, 1, 2, 1, 0, 1, 2, 1, 1, 2, 1, 0, 0, 0, 1, 2, 2, 1, 0, 0,
    0, 0, 1, 2, 2, 1, 0, 0, 0, 1, 2, 1, 1, 2, 1, 0, 1, 2, 1, 0, 0, 1, 2, 1, 2, 1, 0, 0, 0, 0, 1, 2};
// Each colour's pawns on their starting row: row 6 for White, row 1 for Black.
static constexpr Bitboard PAWN_HOME_ROW[2] = {Bitboard{0xff} << 48, Bitboard{0xff} << 8};

constexpr int KNIGHT_NEAR_KING = 3;  // king distance at which a knight counts as close
constexpr int BISHOP_PAIR_BONUS = 8;
constexpr int OPEN_FILE_BONUS = 4;
constexpr int PAWNLESS_FILE_BONUS = 6;
constexpr int SECOND_ROOK_7TH_BONUS = 4;
constexpr int TROPISM_RANGE = 14;  // the largest Manhattan distance on the board

// The scan with the piece type fixed at compile time, so that the terms of each type get their own copy
// without a call or a choice of ray kind.
template <int type>
static inline int scanSlider(int side, int sq) {
    int xside = side ^ 1;
    const Bitboard occupied = position.occupied[WHITE] | position.occupied[BLACK];
    const Bitboard reach = sliderReach[sq];
    int mobility = squaresUpToThree(reach & ~occupied);
    int xray = 0;
    // The first piece on a line, unless a pawn or a king, may hide a heavier or undefended enemy piece.
    Bitboard fronts = reach & occupied & ~(position.pieces[PAWN] | position.pieces[KING]);
    if (fronts) {
        Bitboard through = occupied ^ fronts;
        Bitboard beyond;
        if constexpr (type == BISHOP) {
            beyond = bishopAttacks(sq, through);
        } else if constexpr (type == ROOK) {
            beyond = rookAttacks(sq, through);
        } else {
            beyond = queenAttacks(sq, through);
        }
        for (Bitboard targets = beyond & ~reach & position.occupied[xside]; targets;) {
            int behind = popLowestSquare(targets);
            int behindType = position.board[behind];
            if (pieceWeight[behindType] > pieceWeight[type] || !isAttacked(xside, behind)) {
                if (squaresBetween(sq, behind) & position.occupied[side]) {
                    xray += behindType == KING ? 8 : 4;  // a discovered attack waits behind an own piece
                } else {
                    xray += behindType == KING ? 8 : 6;  // a pin
                }
            }
        }
    }
    if (mobility == 0) return xray - 3;
    return mobility <= 2 ? xray + 1 : xray + 3;
}

int sliderScan(int side, int type, int sq) {
    if (type == BISHOP) return scanSlider<BISHOP>(side, sq);
    if (type == ROOK) return scanSlider<ROOK>(side, sq);
    return scanSlider<QUEEN>(side, sq);
}

void addKnightTerm(ColorPass& pass, int sq) {
    int file = squareFile(sq);
    if (isAttackedBy(pass.side, KNIGHT, sq)) pass.acc += 1;
    if (squareDistance(sq, position.kingSquare[pass.xside]) <= KNIGHT_NEAR_KING) pass.acc += 4;
    pass.acc -= pass.knightPawnTerm;
    if (isAttackedBy(pass.side, PAWN, sq) && position.pawnsOnFile[pass.side][file] == 0) {
        pass.acc += 1;
        if (inEnemyHalf(pass.side, sq)) pass.acc += OUTPOST_FILE_BONUS[file];
    }
}

void addBishopTerm(ColorPass& pass, int sq) {
    int side = pass.side;
    pass.acc += DIAGONAL_BONUS[sq];
    pass.acc += scanSlider<BISHOP>(side, sq);
    if (position.pieceCount[side][BISHOP] >= 2) pass.acc += BISHOP_PAIR_BONUS;
    if (isAttackedBy(side, PAWN, sq) && position.pawnsOnFile[side][squareFile(sq)] == 0 &&
        position.pieceCount[side][ROOK] >= 1) {
        pass.acc += 2;
    }
}

void addRookTerm(ColorPass& pass, int sq) {
    int side = pass.side;
    int xside = pass.xside;
    int file = squareFile(sq);
    pass.acc += ROOK_FILE_BONUS[file];
    pass.acc += scanSlider<ROOK>(side, sq);
    if (!(frontFileMask[side][sq] & position.pawns[side])) {
        pass.acc += OPEN_FILE_BONUS;
        if (position.pawnsOnFile[side][file] == 0 && position.pawnsOnFile[xside][file] == 0) {
            pass.acc += PAWNLESS_FILE_BONUS;
        }
    }
    if (isAttackedBy(side, ROOK, sq)) pass.acc += 2;
    int row = relativeRow(side, sq);
    if (row == 0 || row == 7) pass.acc += 2;
    if (row == 6 && ((position.pawns[xside] & PAWN_HOME_ROW[xside]) ||
                     relativeRow(xside, position.kingSquare[xside]) == 0)) {
        pass.rook7thCount++;
        pass.acc = static_cast<int32_t>(pass.acc + EvalReal(pass.rook7thBonus));
        if (pass.rook7thCount > 1) pass.acc += SECOND_ROOK_7TH_BONUS;
    }
    pass.acc += (8 - position.pieceCount[xside][PAWN]) / 2;
}

void addQueenTerm(ColorPass& pass, int sq) {
    int side = pass.side;
    int enemyKing = position.kingSquare[pass.xside];
    pass.acc += scanSlider<QUEEN>(side, sq);
    if (isAttackedBy(side, ROOK, sq)) {
        pass.acc += 1;
        if (relativeRow(side, sq) == 6 && pass.rook7thCount > 0) pass.acc += 2;
    }
    if (isAttackedBy(side, BISHOP, sq)) pass.acc += 1;
    if (squareDistance(sq, position.kingSquare[side]) > 2) pass.acc -= 1;
    int fileDistance = squareFile(sq) - squareFile(enemyKing);
    int rowDistance = squareRow(sq) - squareRow(enemyKing);
    int manhattan =
        (fileDistance < 0 ? -fileDistance : fileDistance) + (rowDistance < 0 ? -rowDistance : rowDistance);
    pass.acc = static_cast<int32_t>(pass.acc + EvalReal(TROPISM_RANGE - manhattan) * pass.tropismScale);
}
