#include "book/polyglot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "book/polyglot_key.h"
#include "position/move_text.h"
#include "position/position.h"

constexpr Move PIECE_FIELD = 0x7000u;
// Sortedness is checked over every entry of a book up to this size (64 MB, read in blocks in a few tens
// of milliseconds); a larger one is checked at SAMPLED_ENTRIES entries spread over it, so that naming a
// huge file never reads it whole.
constexpr int64_t FULL_CHECK_ENTRIES = int64_t{1} << 22;
constexpr int64_t SAMPLED_ENTRIES = int64_t{1} << 16;
constexpr int CHECK_BLOCK_ENTRIES = 4096;
constexpr int NOTE_SIZE = 1024 + 160;
// The promotion codes of the format: none, knight, bishop, rook, queen.
constexpr int promotionOfCode[5] = {EMPTY, KNIGHT, BISHOP, ROOK, QUEEN};
constexpr const char* promotionLetterOfCode[5] = {"", "n", "b", "r", "q"};

void printBookNoteAsComment(const char* text) { std::printf("# %s\n", text); }

BookNotePrinter bookNotePrinter = printBookNoteAsComment;
char polyglotBookName[POLYGLOT_NAME_SIZE] = "";
static int bookDescriptor = -1;
static int64_t bookEntryCount = 0;

static int applyBookFile(int64_t, const char* text, char* message, int messageSize) {
    if (text[0] != '\0') return openPolyglotBook(text, message, messageSize);
    // An empty name is the way back to the engine's own book.
    if (bookDescriptor >= 0)
        std::snprintf(message, static_cast<size_t>(messageSize),
                      "BookFile: no book named; the engine's own book is used");
    closePolyglotBook();
    return 1;
}

const EngineOption polyglotOptions[POLYGLOT_OPTION_COUNT] = {
    {"BookFile", OPTION_FILE, 0, 0, 0, "", nullptr, 0, applyBookFile},
};

static uint64_t readBigEndian(const unsigned char* bytes, int count) {
    uint64_t value = 0;
    for (int i = 0; i < count; ++i) value = (value << 8) | bytes[i];
    return value;
}

static PolyglotEntry decodeEntry(const unsigned char* bytes) {
    PolyglotEntry entry;
    entry.key = readBigEndian(bytes, 8);
    entry.move = static_cast<int32_t>(readBigEndian(bytes + 8, 2));
    entry.weight = static_cast<int32_t>(readBigEndian(bytes + 10, 2));
    return entry;
}

// Reads count whole entries from entry index on; 1 when all of them came.
static int readEntries(int fd, int64_t index, unsigned char* bytes, int count) {
    size_t wanted = static_cast<size_t>(count) * POLYGLOT_ENTRY_SIZE;
    off_t offset = static_cast<off_t>(index * POLYGLOT_ENTRY_SIZE);
    size_t done = 0;
    while (done < wanted) {
        ssize_t got = pread(fd, bytes + done, wanted - done, offset + static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return 0;
        done += static_cast<size_t>(got);
    }
    return 1;
}

static uint64_t readKey(int fd, int64_t index, int* ok) {
    unsigned char bytes[POLYGLOT_ENTRY_SIZE];
    *ok = readEntries(fd, index, bytes, 1);
    return *ok ? readBigEndian(bytes, 8) : 0;
}

// The first entry whose key is lower than the one before it, or 0 when the keys never fall; -1 when the
// file cannot be read.
static int64_t findUnsortedEntry(int fd, int64_t entries) {
    uint64_t previous = 0;
    int ok = 1;
    if (entries <= FULL_CHECK_ENTRIES) {
        unsigned char block[CHECK_BLOCK_ENTRIES * POLYGLOT_ENTRY_SIZE];
        for (int64_t start = 0; start < entries; start += CHECK_BLOCK_ENTRIES) {
            int count = static_cast<int>(entries - start < CHECK_BLOCK_ENTRIES ? entries - start
                                                                               : CHECK_BLOCK_ENTRIES);
            if (!readEntries(fd, start, block, count)) return -1;
            for (int i = 0; i < count; ++i) {
                uint64_t key = readBigEndian(block + i * POLYGLOT_ENTRY_SIZE, 8);
                if (start + i > 0 && key < previous) return start + i;
                previous = key;
            }
        }
        return 0;
    }
    for (int64_t sample = 0; sample <= SAMPLED_ENTRIES; ++sample) {
        int64_t index = sample * (entries - 1) / SAMPLED_ENTRIES;
        uint64_t key = readKey(fd, index, &ok);
        if (!ok) return -1;
        if (sample > 0 && key < previous) return index;
        previous = key;
    }
    return 0;
}

// Writes why a file of this mode cannot be the book into reason, or returns 1 when it is a regular file.
static int isRegularBook(mode_t mode, char* reason, size_t reasonSize) {
    if (S_ISREG(mode)) return 1;
    const char* kind = S_ISDIR(mode)                    ? "a directory"
                       : S_ISFIFO(mode)                 ? "a FIFO"
                       : S_ISCHR(mode) || S_ISBLK(mode) ? "a device"
                                                        : "no regular file";
    std::snprintf(reason, reasonSize, "is %s, not a book file", kind);
    return 0;
}

// Writes why the open file cannot be the book into reason, or returns 1 when it can; *entries gets its size.
static int checkBookFile(int fd, char* reason, size_t reasonSize, int64_t* entries) {
    struct stat status;
    if (fstat(fd, &status) != 0) {
        std::snprintf(reason, reasonSize, "cannot be examined (%s)", std::strerror(errno));
        return 0;
    }
    // Checked again on what was opened: the name may have been given to something else meanwhile.
    if (!isRegularBook(status.st_mode, reason, reasonSize)) return 0;
    int64_t size = static_cast<int64_t>(status.st_size);
    if (size == 0) {
        std::snprintf(reason, reasonSize, "is empty");
        return 0;
    }
    if (size % POLYGLOT_ENTRY_SIZE != 0) {
        std::snprintf(reason, reasonSize,
                      "is %" PRId64 " bytes long, not a whole number of 16-byte polyglot entries", size);
        return 0;
    }
    *entries = size / POLYGLOT_ENTRY_SIZE;
    int64_t unsorted = findUnsortedEntry(fd, *entries);
    if (unsorted < 0) {
        std::snprintf(reason, reasonSize, "cannot be read (%s)",
                      errno != 0 ? std::strerror(errno) : "cut short");
        return 0;
    }
    if (unsorted > 0) {
        std::snprintf(reason, reasonSize,
                      "is not a polyglot book: its entries are not sorted by key (entry %" PRId64
                      " is lower than the one before it)",
                      unsorted + 1);
        return 0;
    }
    return 1;
}

static void describeBookInUse(char* text, size_t size) {
    if (bookDescriptor >= 0) {
        std::snprintf(text, size, "the book %s stays in use", polyglotBookName);
    } else {
        std::snprintf(text, size, "the engine's own book stays in use");
    }
}

int openPolyglotBook(const char* path, char* message, int messageSize) {
    size_t size = static_cast<size_t>(messageSize);
    char inUse[NOTE_SIZE];
    describeBookInUse(inUse, sizeof inUse);
    if (std::strlen(path) >= sizeof polyglotBookName) {
        std::snprintf(message, size, "BookFile: the path is longer than %d characters; %s",
                      POLYGLOT_NAME_SIZE - 1, inUse);
        return 0;
    }
    // Only a regular file is opened: opening a device can act on it. The open does not block, so that a
    // FIFO put under the name after the test cannot stall the engine either; the file is only read, never
    // written, and its name never handed to a shell.
    char reason[NOTE_SIZE];
    struct stat status;
    if (stat(path, &status) != 0) {
        std::snprintf(message, size, "BookFile: cannot open %s (%s); %s", path, std::strerror(errno), inUse);
        return 0;
    }
    if (!isRegularBook(status.st_mode, reason, sizeof reason)) {
        std::snprintf(message, size, "BookFile: %s %s; %s", path, reason, inUse);
        return 0;
    }
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        std::snprintf(message, size, "BookFile: cannot open %s (%s); %s", path, std::strerror(errno), inUse);
        return 0;
    }
    int64_t entries = 0;
    errno = 0;
    if (!checkBookFile(fd, reason, sizeof reason, &entries)) {
        close(fd);
        std::snprintf(message, size, "BookFile: %s %s; %s", path, reason, inUse);
        return 0;
    }
    closePolyglotBook();
    bookDescriptor = fd;
    bookEntryCount = entries;
    std::snprintf(polyglotBookName, sizeof polyglotBookName, "%s", path);
    std::snprintf(message, size, "BookFile: %s, %" PRId64 " entries", path, entries);
    return 1;
}

void closePolyglotBook() {
    if (bookDescriptor >= 0) close(bookDescriptor);
    bookDescriptor = -1;
    bookEntryCount = 0;
    polyglotBookName[0] = '\0';
}

int64_t polyglotBookEntries() { return bookEntryCount; }

// The book stops being asked once it cannot be read (a file cut short or gone bad under the engine).
static int dropUnreadableBook() {
    char note[NOTE_SIZE];
    std::snprintf(note, sizeof note, "BookFile: %s cannot be read any more; the engine's own book is used",
                  polyglotBookName);
    closePolyglotBook();
    bookNotePrinter(note);
    return -1;
}

int readPolyglotEntries(uint64_t key, PolyglotEntry* entries, int limit) {
    if (bookDescriptor < 0) return 0;
    // The first entry whose key is not below key.
    int64_t low = 0;
    int64_t high = bookEntryCount;
    int ok = 1;
    while (low < high) {
        int64_t middle = low + (high - low) / 2;
        if (readKey(bookDescriptor, middle, &ok) < key) {
            low = middle + 1;
        } else {
            high = middle;
        }
        if (!ok) return dropUnreadableBook();
    }
    int64_t available = bookEntryCount - low;
    int count = static_cast<int>(available < limit ? available : limit);
    if (count == 0) return 0;
    unsigned char block[POLYGLOT_POSITION_ENTRIES * POLYGLOT_ENTRY_SIZE];
    if (count > POLYGLOT_POSITION_ENTRIES) count = POLYGLOT_POSITION_ENTRIES;
    if (!readEntries(bookDescriptor, low, block, count)) return dropUnreadableBook();
    int found = 0;
    while (found < count) {
        PolyglotEntry entry = decodeEntry(block + found * POLYGLOT_ENTRY_SIZE);
        if (entry.key != key) break;
        entries[found++] = entry;
    }
    return found;
}

Move polyglotMoveInList(int32_t bookMove, int first, int last) {
    const Position& p = position;
    int to = polyglotSquare(bookMove & 63);
    int from = polyglotSquare((bookMove >> 6) & 63);
    int code = (bookMove >> 12) & 7;
    if (code > 4) return 0;
    // The king taking its own rook is the format's castling; the engine writes it as the king's step.
    Move castling = 0;
    if (p.board[from] == KING && p.colorAt[from] == p.side && p.board[to] == ROOK && p.colorAt[to] == p.side)
        castling = squareFile(to) > squareFile(from) ? MOVE_OO : MOVE_OOO;
    for (int i = first; i <= last; ++i) {
        Move m = moveList[i];
        if (moveFrom(m) != from) continue;
        if (castling != 0) {
            if (m & castling) return m;
            continue;
        }
        if (moveTo(m) != to || (m & MOVE_CASTLING)) continue;
        if ((m & MOVE_PROMOTION) == 0) return code == 0 ? m : 0;
        // The list holds each promotion once per kind it writes; any kind is played as asked.
        if (code == 0) return 0;
        return (m & ~PIECE_FIELD) | (static_cast<Move>(promotionOfCode[code]) << 12);
    }
    return 0;
}

int pickWeighted(const int32_t* weights, int count, int32_t draw) {
    int32_t total = 0;
    for (int i = 0; i < count; ++i) total += weights[i];
    if (total <= 0) return -1;
    int32_t r = draw % total;
    for (int i = 0; i < count; ++i) {
        if (r < weights[i]) return i;
        r -= weights[i];
    }
    return -1;
}

// The coordinate text of a book move as the format writes it, for notes.
static void bookMoveText(int32_t bookMove, char* text, size_t size) {
    int to = polyglotSquare(bookMove & 63);
    int from = polyglotSquare((bookMove >> 6) & 63);
    int code = (bookMove >> 12) & 7;
    std::snprintf(text, size, "%s%s%s", squareNames[from], squareNames[to],
                  code >= 1 && code <= 4 ? promotionLetterOfCode[code] : "");
}

Move choosePolyglotMove(int first, int last) {
    if (bookDescriptor < 0) return 0;
    PolyglotEntry entries[POLYGLOT_POSITION_ENTRIES];
    int count = readPolyglotEntries(polyglotKey(), entries, POLYGLOT_POSITION_ENTRIES);
    if (count <= 0) return 0;
    Move moves[POLYGLOT_POSITION_ENTRIES];
    int32_t weights[POLYGLOT_POSITION_ENTRIES];
    int kept = 0;
    int illegal = 0;
    char firstIllegal[8] = "";
    for (int i = 0; i < count; ++i) {
        if (entries[i].move == 0 || entries[i].weight == 0) continue;  // a1a1 and weight 0: never played
        Move m = polyglotMoveInList(entries[i].move, first, last);
        if (m == 0) {
            if (illegal++ == 0) bookMoveText(entries[i].move, firstIllegal, sizeof firstIllegal);
            continue;
        }
        moves[kept] = m;
        weights[kept] = entries[i].weight;
        ++kept;
    }
    if (illegal > 0) {
        char note[NOTE_SIZE];
        if (illegal == 1) {
            std::snprintf(note, sizeof note, "BookFile: the book move %s is not legal here; left out",
                          firstIllegal);
        } else {
            std::snprintf(note, sizeof note,
                          "BookFile: %d book moves are not legal here (%s first); left out", illegal,
                          firstIllegal);
        }
        bookNotePrinter(note);
    }
    if (kept == 0) return 0;
    return moves[pickWeighted(weights, kept, static_cast<int32_t>(std::rand()))];
}
