#include "eval/pawns.h"

#include <cassert>

#include "eval/attack_map.h"
#include "position/attacks.h"
#include "position/position.h"
#include "position/tables.h"

// By colour and row (row 0 is the 8th rank), growing towards promotion.
static constexpr int32_t PASSED_BONUS[2][8] = {{0, 76, 30, 20, 15, 10, 5, 0}, {0, 5, 10, 15, 20, 30, 76, 0}};
static constexpr int32_t ADVANCE_BONUS[2][8] = {{0, 20, 16, 12, 8, 4, 0, 0}, {0, 0, 4, 8, 12, 16, 20, 0}};
static constexpr int32_t BLOCKED_FILE_PENALTY[8] = {1, 1, 2, 3, 3, 2, 1, 1};
// A blocked centre pawn on its home square shuts in the bishop.
static constexpr int BLOCKED_HOME_SQUARES[2][2] = {{51, 52}, {11, 12}};  // d2, e2; d7, e7

constexpr int FIRST_DOUBLED_PENALTY = 6;
constexpr int DOUBLED_PENALTY = 7;
constexpr int BLOCKED_PASSED_PENALTY = 4;
constexpr int PASSED_BASE = 22;
constexpr int FIRST_PASSED_BONUS = 4;
constexpr int ROOK_BEHIND_BONUS = 6;
constexpr int CONNECTED_PASSED_BONUS = 2;
constexpr int PROTECTED_PASSED_BONUS = 8;
constexpr int RACE_WIN_FACTOR = 8;
constexpr int KING_ESCORT_BONUS = 2;
constexpr int KING_ESCORT_ADVANCED_BONUS = 8;
constexpr int ROOK_PAWN_CORNER_PENALTY = 4;

// The squares strictly ahead of the squares of b on their files, for a pawn of the colour.
static Bitboard fillAhead(int color, Bitboard b) {
    if (color == WHITE) {
        b >>= 8;
        b |= b >> 8;
        b |= b >> 16;
        return b | b >> 32;
    }
    b <<= 8;
    b |= b << 8;
    b |= b << 16;
    return b | b << 32;
}
// The squares one file to either side of the squares of b.
static Bitboard besideFiles(Bitboard b) { return ((b & ~FILE_A) >> 1) | ((b & ~FILE_H) << 1); }
// The squares of b one step back for a pawn of the colour: a pawn on sq is in it when sq + pawnPush is in b.
static Bitboard stepBack(int color, Bitboard b) { return color == WHITE ? b << 8 : b >> 8; }

// Each set below is the rule of addPawnTerm turned round: a pawn lies ahead of another on its file exactly
// when the other lies behind it, so the table masks of every pawn become a few shifts of the whole set.
//   frontmost: no own pawn in frontFileMask, i.e. not behind an own pawn;
//   passed: frontmost, and no enemy pawn in passedMask, i.e. not behind an enemy pawn on its own or a
//   neighbouring file;
//   supported: an own pawn in supportMask (beside or behind on a neighbouring file), i.e. beside an own
//   pawn or a square ahead of one;
//   isolated: no own pawn on either neighbouring file (pawnsOnFile), which implies unsupported;
//   doubled: another own pawn on the file (pawnsOnFile above 1).
void findPawnFacts(ColorPass& pass) {
    const int side = pass.side;
    const int xside = pass.xside;
    const Bitboard pawns = position.pawns[side];
    const Bitboard ahead = fillAhead(side, pawns);
    const Bitboard behind = fillAhead(xside, pawns);
    const Bitboard frontmost = pawns & ~behind;
    const Bitboard enemyBehind = fillAhead(xside, position.pawns[xside]);
    const Bitboard passed = frontmost & ~(enemyBehind | besideFiles(enemyBehind));
    const Bitboard supported = pawns & besideFiles(pawns | ahead);
    const Bitboard isolated = pawns & ~besideFiles(pawns | ahead | behind);
    const Bitboard doubled = pawns & (ahead | behind);
    const Bitboard occupied = position.occupied[WHITE] | position.occupied[BLACK];
    const Bitboard blocked = pawns & stepBack(side, occupied);
    const Bitboard blockedHome =
        squareBit(BLOCKED_HOME_SQUARES[side][0]) | squareBit(BLOCKED_HOME_SQUARES[side][1]);
    const Bitboard freePawns = frontmost & ~isolated;
    Bitboard special =
        doubled | passed | (pawns & stepBack(side, position.occupied[xside])) | (blocked & blockedHome);
    if (pass.materialPhase < 0.5) special |= freePawns;
    pass.plainPawns = pawns & ~special;
    // M summed square by square in binary: two sums of two facts (the two support facts give 1 or 2,
    // never 3, as the second holds only with the first), added together, then the fifth fact.
    const Bitboard stopUncovered = pawns & ~stepBack(side, attackedBy[side][PAWN]);
    const Bitboard unsupported = pawns & ~supported;
    const Bitboard supportHigh = unsupported & frontmost;
    const Bitboard supportLow = unsupported & ~supportHigh;
    const Bitboard coverLow = stopUncovered ^ blocked;
    const Bitboard coverHigh = stopUncovered & blocked;
    const Bitboard carry = supportLow & coverLow;
    Bitboard digit0 = supportLow ^ coverLow;
    Bitboard digit1 = supportHigh ^ coverHigh ^ carry;
    Bitboard digit2 = (supportHigh & coverHigh) | (carry & (supportHigh ^ coverHigh));
    const Bitboard notFree = pawns & ~freePawns;
    const Bitboard carry0 = digit0 & notFree;
    digit0 ^= notFree;
    const Bitboard carry1 = digit1 & carry0;
    digit1 ^= carry0;
    digit2 ^= carry1;
    pass.plainPenalty[0] = digit0;
    pass.plainPenalty[1] = digit1;
    pass.plainPenalty[2] = digit2;
    pass.isolatedPawns = isolated;
    pass.isolatedCount = countSquares(isolated);
}

static bool hasBit(int32_t bits, int bit) { return bit >= 0 && bit < 8 && (bits & (1 << bit)); }

// Whether the colour's count at one of the squares is not 0. Every square that the colour attacks has a
// count of at least 1, and the count field wraps to 0 only at 16, which needs 16 attack sets.
static bool countOnAny(int color, Bitboard squares) {
    Bitboard attacked = squares & attackedSquares[color];
    if (!attacked || attackSets[color].count < 16) return attacked != 0;
    for (; attacked;) {
        if (attackCount(color, popLowestSquare(attacked)) & ATTACK_COUNT) return true;
    }
    return false;
}

static void addPassedPawnTerm(ColorPass& pass, int sq, bool pawnCovered, int stop) {
    int side = pass.side;
    int xside = pass.xside;
    int file = squareFile(sq);
    // bit 0: the path is attacked; bit 1: an enemy piece stands on it.
    const Bitboard path = frontFileMask[side][sq];
    int32_t bits = ((path & position.occupied[xside]) ? 2 : 0) | countOnAny(xside, path);
    int32_t x = PASSED_BONUS[side][squareRow(sq)];
    pass.acc = static_cast<int32_t>(((EvalReal(x) * pass.passedScale) + PASSED_BASE) + pass.acc - bits);
    pass.passedCount++;
    if (pass.passedCount == 1) pass.acc += FIRST_PASSED_BONUS;
    if (frontFileMask[xside][sq] & position.pieces[ROOK] & position.occupied[side])
        pass.acc += ROOK_BEHIND_BONUS;
    pass.passedFiles |= 1 << file;
    if (hasBit(pass.passedFiles, file - 1) || hasBit(pass.passedFiles, file + 1)) {
        pass.acc += CONNECTED_PASSED_BONUS;
    }
    if (pawnCovered && inEnemyHalf(side, sq)) pass.acc += PROTECTED_PASSED_BONUS;
    if (pass.materialPhase != 0) return;
    // Pawn race against a bare enemy king.
    int promotion = side == WHITE ? file : 56 + file;
    int pawnDistance = squareDistance(sq, promotion);
    int kingDistance = squareDistance(promotion, position.kingSquare[xside]);
    if (kingDistance > pawnDistance) {
        pass.acc += RACE_WIN_FACTOR * x;
        return;
    }
    bool rookPawn = file == 0 || file == 7;
    if (isAttackedBy(side, KING, stop)) {
        pass.acc += KING_ESCORT_BONUS;
        if (!rookPawn && inEnemyHalf(side, sq)) pass.acc += KING_ESCORT_ADVANCED_BONUS;
    }
    if (rookPawn && promotion == position.kingSquare[xside]) pass.acc -= ROOK_PAWN_CORNER_PENALTY;
}

void addPawnTerm(ColorPass& pass, int sq) {
    if (bitAt(pass.plainPawns, sq)) {
        pass.acc += 1 - (bitAt(pass.plainPenalty[0], sq) | bitAt(pass.plainPenalty[1], sq) << 1 |
                         bitAt(pass.plainPenalty[2], sq) << 2);
        return;
    }
    int side = pass.side;
    int xside = pass.xside;
    int file = squareFile(sq);
    int stop = sq + pawnPush[side];
    assert(stop >= 0 && stop < 64);  // no pawn stands on its last row
    const Bitboard pawnCover = attackedBy[side][PAWN];
    const bool stopCovered = bitAt(pawnCover, stop);
    Bitboard ownPawns = position.pawns[side];
    bool frontmost = !(frontFileMask[side][sq] & ownPawns);
    bool passed = frontmost && !(passedMask[side][sq] & position.pawns[xside]);
    bool isolated = false;

    if (!stopCovered) pass.acc -= 1;
    if (position.pawnsOnFile[side][file] > 1) {
        pass.doubledCount++;
        pass.acc -= pass.doubledCount == 1 ? FIRST_DOUBLED_PENALTY : DOUBLED_PENALTY;
    }
    if (!(supportMask[side][sq] & ownPawns)) {
        pass.acc -= frontmost ? 2 : 1;
        // findPawnFacts has found and counted the isolated pawns; an isolated pawn is unsupported.
        isolated = bitAt(pass.isolatedPawns, sq);
    }
    if (position.board[stop] != EMPTY) {
        pass.acc -= 1;
        if (sq == BLOCKED_HOME_SQUARES[side][0] || sq == BLOCKED_HOME_SQUARES[side][1]) pass.acc -= 2;
        if (position.colorAt[stop] == xside) {
            pass.acc -= BLOCKED_FILE_PENALTY[file];
            if (passed) pass.acc -= BLOCKED_PASSED_PENALTY;
        }
    }
    if (passed) addPassedPawnTerm(pass, sq, stopCovered || bitAt(pawnCover, sq), stop);
    if (frontmost && !isolated) {
        pass.acc += 1;
        if (pass.materialPhase < 0.5) {
            pass.acc = static_cast<int32_t>(pass.acc +
                                            EvalReal(ADVANCE_BONUS[side][squareRow(sq)]) * pass.advanceScale);
        }
    }
}
