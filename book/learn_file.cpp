#include "book/learn_file.h"

#include <unistd.h>

#include <bit>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "book/data_file.h"
#include "book/store.h"

// The file is the in-memory image of the records, so it is only readable by a build of the same layout
// and byte order.
static_assert(std::endian::native == std::endian::little, "the learn file is little-endian");

constexpr size_t RECORD_ALIGN = alignof(StoredPosition);
constexpr size_t KEY_TEXT_OFFSET = offsetof(StoredPosition, keyText);
constexpr size_t TEMP_NAME_SIZE = 1040;

static int reportLoadError(FILE* file, const char* text) {
    std::fclose(file);
    std::printf(".... error: %s\n", text);
    return 0;
}

static size_t alignedSize(size_t size) { return (size + RECORD_ALIGN - 1) / RECORD_ALIGN * RECORD_ALIGN; }

// A loaded record is used in place by the lookups, so its text must end inside it and its side must be a
// colour.
static bool recordIsSound(StoredPosition* record) {
    const char* text = reinterpret_cast<const char*>(record) + KEY_TEXT_OFFSET;
    size_t room = static_cast<size_t>(record->recordSize) - KEY_TEXT_OFFSET;
    if (std::memchr(text, '\0', room) == nullptr) return false;
    return record->sideToMove == WHITE || record->sideToMove == BLACK;
}

int loadLearnFile(const char* path) {
    FILE* file = openDataFileToRead(path);
    std::printf("# load learn file--> %s - ", path);
    if (file == nullptr) {
        std::printf(" file not found\n");
        return 0;
    }
    // A first read tells a readable file from, say, a directory, whose "size" means nothing.
    int first = std::fgetc(file);
    if (first == EOF && std::ferror(file)) return reportLoadError(file, "file spoiled");
    long end = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) end = std::ftell(file);
    if (end < 0 || std::fseek(file, 0, SEEK_SET) != 0) return reportLoadError(file, "file spoiled");
    const size_t fileSize = static_cast<size_t>(end);
    const size_t header = sizeof(StoredPosition);

    unsigned char* slot = nullptr;
    if (fileSize > 0) {
        // Records are copied into aligned slots, each at most RECORD_ALIGN - 1 bytes longer than in the
        // file, and every record is longer than its header.
        size_t records = fileSize / (header + 1);
        slot = static_cast<unsigned char*>(storeAllocateBlock(fileSize + records * (RECORD_ALIGN - 1)));
        if (slot == nullptr) return reportLoadError(file, "out of mem.");
    }
    size_t consumed = 0;
    while (consumed < fileSize) {
        size_t left = fileSize - consumed;
        if (left < header || std::fread(slot, 1, header, file) != header) {
            return reportLoadError(file, "file spoiled");
        }
        StoredPosition* record = reinterpret_cast<StoredPosition*>(slot);
        if (record->recordSize <= static_cast<int32_t>(header) ||
            static_cast<size_t>(record->recordSize) > left) {
            return reportLoadError(file, "file spoiled");
        }
        size_t size = static_cast<size_t>(record->recordSize);
        if (std::fread(slot + header, 1, size - header, file) != size - header || !recordIsSound(record)) {
            return reportLoadError(file, "file spoiled");
        }
        storeLink(record);
        consumed += size;
        slot += alignedSize(size);
    }
    // The size was taken before reading: a read error or a file that grew meanwhile means that what was
    // read is not the whole file.
    if (std::fgetc(file) != EOF || std::ferror(file)) return reportLoadError(file, "file spoiled");
    std::fclose(file);
    std::printf(".... done\n");
    return 1;
}

static bool writeZeros(FILE* file, size_t count) {
    static const unsigned char zeros[64] = {};
    while (count > 0) {
        size_t n = count < sizeof(zeros) ? count : sizeof(zeros);
        if (std::fwrite(zeros, 1, n, file) != n) return false;
        count -= n;
    }
    return true;
}

// Writes the record's image with zeros where the layout has no meaning (the chain link, padding and the
// bytes after the key text), so that no memory contents reach the file.
static bool writeRecord(FILE* file, const StoredPosition* record) {
    unsigned char head[KEY_TEXT_OFFSET] = {};
    std::memcpy(head + offsetof(StoredPosition, score), &record->score, sizeof(int32_t));
    std::memcpy(head + offsetof(StoredPosition, learned), &record->learned, sizeof(int32_t));
    std::memcpy(head + offsetof(StoredPosition, sideToMove), &record->sideToMove, sizeof(int32_t));
    std::memcpy(head + offsetof(StoredPosition, depth), &record->depth, sizeof(int32_t));
    std::memcpy(head + offsetof(StoredPosition, recordSize), &record->recordSize, sizeof(int32_t));
    std::memcpy(head + offsetof(StoredPosition, fromBook), &record->fromBook, sizeof(int32_t));
    std::memcpy(head + offsetof(StoredPosition, hashKey), &record->hashKey, sizeof(HashKey));
    if (std::fwrite(head, 1, sizeof(head), file) != sizeof(head)) return false;
    const char* text = reinterpret_cast<const char*>(record) + KEY_TEXT_OFFSET;
    size_t room = static_cast<size_t>(record->recordSize) - KEY_TEXT_OFFSET;
    size_t length = std::strlen(text) + 1;
    if (length > room) return false;
    if (std::fwrite(text, 1, length, file) != length) return false;
    return writeZeros(file, room - length);
}

int saveLearnFile(const char* path) {
    // The old file is replaced only by a complete new one: a failed save keeps what was learned before.
    char tempName[TEMP_NAME_SIZE];
    int n = std::snprintf(tempName, sizeof(tempName), "%s.tmp", path);
    if (n < 0 || static_cast<size_t>(n) >= sizeof(tempName)) return 0;
    // Made new under that name, never opened through whatever may lie there: a planted link must not
    // turn the save into a write to another file.
    FILE* file = createDataFile(tempName);
    if (file == nullptr) return 0;
    bool written = true;
    for (int bucket = 0; bucket < STORE_BUCKETS && written; ++bucket) {
        for (const StoredPosition* r = storeBuckets[bucket]; r != nullptr && written; r = r->next) {
            written = writeRecord(file, r);
        }
    }
    written = written && std::fflush(file) == 0 && fsync(fileno(file)) == 0;
    bool closed = std::fclose(file) == 0;
    if (!written || !closed || std::rename(tempName, path) != 0) {
        std::remove(tempName);
        return 0;
    }
    // The new file is complete on the disk before the rename; the directory makes the rename itself last.
    syncDirectoryOf(path);
    return 1;
}
