#include "position/tables.h"

#include <cstdio>
#include <cstdlib>

int32_t attackMask[239];
int32_t attackStep[239];
Bitboard knightMask[64];
Bitboard kingMask[64];
Bitboard kingZoneMask[64];
Bitboard diagonalMask[64];
Bitboard antiDiagonalMask[64];
Bitboard frontFileMask[2][64];
Bitboard passedMask[2][64];
Bitboard supportMask[2][64];
int32_t lowBitOfByte[256];
Bitboard lightSquares;
Bitboard darkSquares;
HashKey zobrist[2][8][64];

// Square colours from a8 on: a8 is light, and the pattern shifts by one on every row.
static constexpr int LIGHT_SQUARE_FLAGS[64] = {
    1, 0, 1, 0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 1, 0, 1, 1, 0, 1, 0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 1, 0, 1,
    1, 0, 1, 0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 1, 0, 1, 1, 0, 1, 0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 1, 0, 1};

// Pawn direction in square numbers: White moves towards the 8th rank (row 0).
static constexpr int PAWN_SQUARE_STEP[2] = {-8, 8};

// The squares reached from sq by one 0x88 step of each listed direction.
static Bitboard stepTargets(int sq, int firstStep, int lastStep) {
    Bitboard targets = 0;
    for (int i = firstStep; i <= lastStep; i++) {
        int x = to0x88(sq) + stepOffset[i];
        if (isOnBoard0x88(x)) targets |= squareBit(from0x88(x));
    }
    return targets;
}

// The squares passed walking from sq in one 0x88 direction to the board edge, sq itself excluded.
static Bitboard rayTargets(int sq, int step) {
    Bitboard targets = 0;
    for (int x = to0x88(sq) + step; isOnBoard0x88(x); x += step) targets |= squareBit(from0x88(x));
    return targets;
}

// The squares of one file from sq towards the colour's moving direction, sq itself excluded.
static Bitboard fileAhead(int color, int sq) {
    Bitboard targets = 0;
    for (int s = sq + PAWN_SQUARE_STEP[color]; s >= 0 && s < 64; s += PAWN_SQUARE_STEP[color]) {
        targets |= squareBit(s);
    }
    return targets;
}

// Masks by square (and by colour for the pawn masks), then the byte table of lowest bits.
static void buildMasks() {
    for (int sq = 0; sq < 64; sq++) {
        knightMask[sq] = stepTargets(sq, 8, 15);
        kingMask[sq] = stepTargets(sq, 0, 7);
        kingZoneMask[sq] = kingMask[sq] | squareBit(sq);
        diagonalMask[sq] = rayTargets(sq, 15) | rayTargets(sq, -15) | squareBit(sq);
        antiDiagonalMask[sq] = rayTargets(sq, 17) | rayTargets(sq, -17) | squareBit(sq);
        for (int color = WHITE; color <= BLACK; color++) {
            frontFileMask[color][sq] = fileAhead(color, sq);
            passedMask[color][sq] = frontFileMask[color][sq];
            // The backward direction of a colour is the forward direction of the other one.
            supportMask[color][sq] = 0;
            if (squareFile(sq) > 0) {
                passedMask[color][sq] |= fileAhead(color, sq - 1);
                supportMask[color][sq] |= fileAhead(color ^ 1, sq - 1) | squareBit(sq - 1);
            }
            if (squareFile(sq) < 7) {
                passedMask[color][sq] |= fileAhead(color, sq + 1);
                supportMask[color][sq] |= fileAhead(color ^ 1, sq + 1) | squareBit(sq + 1);
            }
        }
    }
    lightSquares = 0;
    darkSquares = 0;
    for (int sq = 0; sq < 64; sq++) {
        if (LIGHT_SQUARE_FLAGS[sq]) {
            lightSquares |= squareBit(sq);
        } else {
            darkSquares |= squareBit(sq);
        }
    }
    lowBitOfByte[0] = 0;
    for (int byte = 1; byte < 256; byte++) {
        int bit = 0;
        while (!(byte & (1 << bit))) bit++;
        lowBitOfByte[byte] = bit;
    }
}

// Entry attackIndex(from, to): bit 1 << type when that type on from reaches to on an empty board; for a
// slider also the unit step from to towards from. The pawn bit marks the four diagonal neighbours.
static void buildAttackTables() {
    struct Directions {
        int type;
        int first;
        int last;
    };
    constexpr Directions DIRECTIONS[] = {
        {KNIGHT, 8, 15}, {BISHOP, 4, 7}, {ROOK, 0, 3}, {QUEEN, 0, 7}, {KING, 0, 7}};
    for (const Directions& d : DIRECTIONS) {
        for (int i = d.first; i <= d.last; i++) {
            int step = stepOffset[i];
            int index = step + 119;
            for (int k = 1; k <= 7; k++) {
                attackMask[index] |= 1 << d.type;
                if (d.type == BISHOP && k == 1) attackMask[index] |= 1 << PAWN;
                if (d.type == KNIGHT || d.type == KING) break;
                attackStep[index] = step;
                index += step;
            }
        }
    }
}

// Five 31-bit draws per key, so that every bit of the 64-bit key is random.
static HashKey drawKey() {
    HashKey r1 = static_cast<HashKey>(rand());
    HashKey r2 = static_cast<HashKey>(rand());
    HashKey r3 = static_cast<HashKey>(rand());
    HashKey r4 = static_cast<HashKey>(rand());
    HashKey r5 = static_cast<HashKey>(rand());
    return r5 ^ (r4 << 15) ^ (r3 << 30) ^ (r2 << 45) ^ (r1 << 60);
}

void buildPositionTables() {
    buildMasks();
    buildAttackTables();
    for (int color = WHITE; color <= BLACK; color++) {
        for (int type = PAWN; type <= KING; type++) {
            for (int sq = 0; sq < 64; sq++) zobrist[color][type][sq] = drawKey();
        }
    }
}
