/*
 * Defines the storage of the position and move stack and cross-checks the position's redundant
 * views without changing them. The scalar fields are tested first, then square to slot, slot to
 * square, and last a full recount. That order matters: the recount indexes arrays by piece type,
 * colour and castling rights, which the earlier checks have bounded by then. The first failure
 * ends the check with 0.
 */
#include "position/position.h"

#include "eval/pst.h"
#include "position/tables.h"

// Static storage starts as all zeros, which positionIsConsistent rejects because xside is not side
// ^ 1, so a set-up has to come first.
Position position;
int32_t searchPly;

int32_t moveStart[PLY_ENTRIES];
Move moveList[MOVE_STACK_SIZE];
int32_t moveScore[MOVE_STACK_SIZE];

// Every square agrees with its slot, colour and bitboards, and empty squares carry no piece.
static int boardAgreesWithSlots() {
    const Position& p = position;
    for (int sq = 0; sq < 64; sq++) {
        int type = p.board[sq];
        int color = p.colorAt[sq];
        int slot = p.slotAt[sq];
        Bitboard bit = squareBit(sq);
        if (type == EMPTY) {
            if (color != NO_COLOR || slot != -1) return 0;
            // A stray bit in pieces or pawns on an empty square passes here; the recount catches
            // it.
            if ((p.occupied[WHITE] | p.occupied[BLACK]) & bit) return 0;
            continue;
        }
        if (type < PAWN || type > KING || (color != WHITE && color != BLACK)) return 0;
        if (slot < p.slotFirst[color] || slot > p.slotLast[color] || p.slotSquare[slot] != sq) return 0;
        if (!(p.occupied[color] & bit) || (p.occupied[color ^ 1] & bit)) return 0;
        if (!(p.pieces[type] & bit)) return 0;
        // Tested both ways: a pawn must have its bit, and any other piece must not.
        if (((p.pawns[color] & bit) != 0) != (type == PAWN)) return 0;
    }
    return 1;
}

// Every slot in use points at a square that points back; slots beyond slotLast were never given out.
static int slotsAgreeWithBoard() {
    const Position& p = position;
    if (p.slotFirst[WHITE] != 0 || p.slotFirst[BLACK] != 16) return 0;
    // One below the first slot means none given out: -1 for White, 15 for Black.
    if (p.slotLast[WHITE] < -1 || p.slotLast[WHITE] > 15) return 0;
    if (p.slotLast[BLACK] < 15 || p.slotLast[BLACK] > 31) return 0;
    for (int color = WHITE; color <= BLACK; color++) {
        for (int slot = p.slotFirst[color]; slot < p.slotFirst[color] + 16; slot++) {
            int sq = p.slotSquare[slot];
            if (sq == -1) continue;
            if (slot > p.slotLast[color] || sq < 0 || sq > 63) return 0;
            if (p.slotAt[sq] != slot || p.colorAt[sq] != color) return 0;
        }
    }
    return 1;
}

// Counters, sums, key and bitboards equal a recount over the board.
static int countersAgreeWithBoard() {
    const Position& p = position;
    // All eight columns are compared below, so columns no piece uses must be zero in the record
    // too.
    int32_t count[2][8] = {};
    int32_t onFile[2][8] = {};
    int32_t material[2] = {};
    int32_t pst[2] = {};
    int32_t king[2] = {-1, -1};
    // Side to move and en passant square are not mixed in, so the stored key must not depend on
    // them.
    HashKey key = 0;
    Bitboard pawns[2] = {};
    Bitboard occupied[2] = {};
    Bitboard pieces[7] = {};
    for (int sq = 0; sq < 64; sq++) {
        int type = p.board[sq];
        if (type == EMPTY) continue;
        int color = p.colorAt[sq];
        count[color][type]++;
        material[color] += pieceValue[type];
        pst[color] += pieceSquare[color][type][sq];
        key ^= zobrist[color][type][sq];
        occupied[color] |= squareBit(sq);
        pieces[type] |= squareBit(sq);
        if (type == PAWN) {
            onFile[color][squareFile(sq)]++;
            pawns[color] |= squareBit(sq);
        }
        if (type == KING) king[color] = sq;
    }
    for (int color = WHITE; color <= BLACK; color++) {
        for (int i = 0; i < 8; i++) {
            if (count[color][i] != p.pieceCount[color][i] || onFile[color][i] != p.pawnsOnFile[color][i]) {
                return 0;
            }
        }
        if (count[color][KING] != 1 || king[color] != p.kingSquare[color]) return 0;
        if (material[color] != p.material[color] || pst[color] != p.pstScore[color]) return 0;
        if (pawns[color] != p.pawns[color] || occupied[color] != p.occupied[color]) return 0;
    }
    for (int type = 0; type < 7; type++) {
        if (pieces[type] != p.pieces[type]) return 0;
    }
    // The index may equal HISTORY_SIZE, since the loop reads only entries below it.
    if (historyIndex() < 0 || historyIndex() > HISTORY_SIZE) return 0;
    // Each null move on the line toggles the pass key, which no piece on the board accounts for.
    for (int h = 0; h < historyIndex(); h++) {
        // Two null moves cancel out, three leave the key toggled once. Square 0 is a8, where
        // set-up accepts no pawn.
        if (p.historyMove[h] == 0) key ^= zobrist[WHITE][PAWN][0];
    }
    // The rights' share of the key: nothing in standard chess.
    return (key ^ p.castlingKey[p.castling]) == p.key;
}

int positionIsConsistent() {
    const Position& p = position;
    if ((p.side != WHITE && p.side != BLACK) || p.xside != (p.side ^ 1)) return 0;
    if (p.castling < 0 || p.castling > 15) return 0;
    // 0 means no target. After e2-e4 the target is e3, row 5 and file 4, so 5 * 8 + 4 = 44, within
    // 40 to 47.
    if (p.epSquare != 0 && !(p.epSquare >= 16 && p.epSquare <= 23) &&
        !(p.epSquare >= 40 && p.epSquare <= 47)) {
        return 0;
    }
    return boardAgreesWithSlots() && slotsAgreeWithBoard() && countersAgreeWithBoard();
}
