#include "book/store.h"

#include <cstdlib>
#include <cstring>

#include "position/move_text.h"
#include "position/position.h"

StoredPosition* storeBuckets[STORE_BUCKETS];

// Blocks handed out by storeAllocateBlock, chained through a header in front of each, so that storeClear
// can tell block records (freed with their block) from records allocated one by one.
struct StoreBlock {
    StoreBlock* nextBlock;
    size_t size;
    alignas(alignof(std::max_align_t)) unsigned char data[1];
};
static StoreBlock* storeBlocks;

// One bit per bucket, set while the bucket may hold a record: the search asks for every deep node, and
// this 8 KB map stays in the cache where the 512 KB of bucket heads would not.
static uint64_t bucketInUse[STORE_BUCKETS / 64];

static const char pieceLetters[2][8] = {{'.', 'P', 'N', 'B', 'R', 'Q', 'K', '.'},
                                        {'.', 'p', 'n', 'b', 'r', 'q', 'k', '.'}};

static int bucketOf(HashKey key) { return static_cast<int>(key & 0xffff); }

static bool holds(int sq, int color, int type) {
    return position.board[sq] == type && position.colorAt[sq] == color;
}

static char* storedKeyText(StoredPosition* record) {
    return reinterpret_cast<char*>(record) + offsetof(StoredPosition, keyText);
}

void positionKeyText(char* buffer) {
    char* out = buffer;
    for (int row = 0; row < 8; ++row) {
        if (row > 0) *out++ = '/';
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            int sq = row * 8 + file;
            if (position.board[sq] == EMPTY) {
                ++empty;
                continue;
            }
            if (empty > 0) *out++ = static_cast<char>('0' + empty);
            empty = 0;
            *out++ = pieceLetters[position.colorAt[sq]][position.board[sq]];
        }
        if (empty > 0) *out++ = static_cast<char>('0' + empty);
    }
    *out++ = ' ';
    *out++ = position.side == WHITE ? 'w' : 'b';
    *out++ = ' ';
    char* castlingStart = out;
    bool whiteKingHome = holds(SQ_E1, WHITE, KING);
    bool blackKingHome = holds(SQ_E8, BLACK, KING);
    if (whiteKingHome && holds(SQ_A1, WHITE, ROOK) && (position.castling & CASTLE_WQ)) *out++ = 'Q';
    if (whiteKingHome && holds(SQ_H1, WHITE, ROOK) && (position.castling & CASTLE_WK)) *out++ = 'K';
    if (blackKingHome && holds(SQ_A8, BLACK, ROOK) && (position.castling & CASTLE_BQ)) *out++ = 'q';
    if (blackKingHome && holds(SQ_H8, BLACK, ROOK) && (position.castling & CASTLE_BK)) *out++ = 'k';
    if (out == castlingStart) *out++ = '-';
    *out++ = ' ';
    // The en-passant field names the square the last pawn move came from, shifted one step towards the
    // side now to move: it marks that a pawn moved, not where it may be captured.
    int h = historyIndex();
    Move last = h > 0 ? position.historyMove[h - 1] : 0;
    // The shifted square is on the board for every pawn move a game can hold; a history entry written by
    // anything else must still not read outside the names.
    int shifted = moveFrom(last) + (position.side == WHITE ? -8 : 8);
    if (h > 0 && movePiece(last) == PAWN && shifted >= 0 && shifted < 64) {
        const char* name = squareNames[shifted];
        *out++ = name[0];
        *out++ = name[1];
    } else {
        *out++ = '-';
    }
    while (out > buffer && (out[-1] == '-' || out[-1] == ' ')) --out;
    *out = '\0';
}

static bool bucketMayHold(int bucket) { return (bucketInUse[bucket >> 6] >> (bucket & 63)) & 1; }

StoredPosition* storeLookup() {
    char text[KEY_TEXT_SIZE];
    bool textBuilt = false;
    for (StoredPosition* r = storeBuckets[bucketOf(position.key)]; r != nullptr; r = r->next) {
        if (r->hashKey != position.key || r->sideToMove != position.side) continue;
        if (!textBuilt) {
            positionKeyText(text);
            textBuilt = true;
        }
        if (std::strcmp(storedKeyText(r), text) == 0) return r;
    }
    return nullptr;
}

int storeProbe(int depth, int alpha, int beta, int* value) {
    if (!bucketMayHold(bucketOf(position.key))) return 0;
    StoredPosition* r = storeLookup();
    if (r == nullptr) return 0;
    if (depth <= r->depth) {
        *value = r->score;
        return 1;
    }
    if (r->fromBook == 0) return 0;
    int learned = r->learned / 10;
    if (learned < -32) learned = -32;
    if (learned > 32) learned = 32;
    if (alpha >= learned + 16) {
        *value = alpha;
        return 1;
    }
    if (beta <= learned - 16) {
        *value = beta;
        return 1;
    }
    return 0;
}

void storeLink(StoredPosition* record) {
    int bucket = bucketOf(record->hashKey);
    record->next = storeBuckets[bucket];
    storeBuckets[bucket] = record;
    bucketInUse[bucket >> 6] |= uint64_t{1} << (bucket & 63);
}

void storeSearchResult(int score, int depth) {
    // The store is standard chess: a Chess960 game adds nothing to it and changes nothing in it.
    if (position.chess960) return;
    StoredPosition* r = storeLookup();
    if (r == nullptr) {
        char text[KEY_TEXT_SIZE];
        positionKeyText(text);
        r = storeNewEntry(text);
        if (r == nullptr) return;
        storeLink(r);
        r->learned = 0;
        r->fromBook = 0;
    }
    r->score = score;
    r->depth = depth;
}

void storeAddBookPosition() {
    if (storeLookup() != nullptr) return;
    char text[KEY_TEXT_SIZE];
    positionKeyText(text);
    StoredPosition* r = storeNewEntry(text);
    if (r != nullptr) storeLink(r);
}

StoredPosition* storeNewEntry(const char* keyText) {
    size_t length = std::strlen(keyText);
    size_t size = length + sizeof(StoredPosition);
    // Zeroed, so that the spare bytes after the NUL hold nothing of the process's memory.
    StoredPosition* r = static_cast<StoredPosition*>(std::calloc(1, size));
    if (r == nullptr) return nullptr;
    r->score = 0;
    r->learned = 0;
    r->sideToMove = position.side;
    r->depth = 0;
    r->recordSize = static_cast<int32_t>(size);
    r->fromBook = 1;
    r->next = nullptr;
    r->hashKey = position.key;
    std::memcpy(storedKeyText(r), keyText, length + 1);
    return r;
}

static bool insideBlock(const StoredPosition* record) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(record);
    for (StoreBlock* b = storeBlocks; b != nullptr; b = b->nextBlock) {
        if (p >= b->data && p < b->data + b->size) return true;
    }
    return false;
}

void storeClear() {
    // Only the buckets marked in use can hold records: a store with few of them clears in a short walk.
    for (int w = 0; w < STORE_BUCKETS / 64; ++w) {
        for (uint64_t bits = bucketInUse[w]; bits != 0; bits &= bits - 1) {
            StoredPosition*& head = storeBuckets[w * 64 + lowestSquare(bits)];
            StoredPosition* r = head;
            while (r != nullptr) {
                StoredPosition* next = r->next;
                if (!insideBlock(r)) std::free(r);
                r = next;
            }
            head = nullptr;
        }
        bucketInUse[w] = 0;
    }
    while (storeBlocks != nullptr) {
        StoreBlock* next = storeBlocks->nextBlock;
        std::free(storeBlocks);
        storeBlocks = next;
    }
}

void* storeAllocateBlock(size_t size) {
    if (size > SIZE_MAX - sizeof(StoreBlock)) return nullptr;
    StoreBlock* b = static_cast<StoreBlock*>(std::malloc(sizeof(StoreBlock) + size));
    if (b == nullptr) return nullptr;
    b->nextBlock = storeBlocks;
    b->size = size;
    storeBlocks = b;
    return b->data;
}
