#pragma once

// What an engine leaves beside itself at exit, read back by the end-to-end tests.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "book/store.h"

// Number of whole records in a learn file, or -1 when the file ends inside a record or a record is
// malformed.
inline int countLearnRecords(const std::string& bytes) {
    const size_t keyOffset = offsetof(StoredPosition, keyText);
    size_t at = 0;
    int records = 0;
    while (at < bytes.size()) {
        if (bytes.size() - at < keyOffset) return -1;
        int32_t size = 0;
        std::memcpy(&size, bytes.data() + at + offsetof(StoredPosition, recordSize), sizeof size);
        if (size <= static_cast<int32_t>(keyOffset) || static_cast<size_t>(size) > bytes.size() - at)
            return -1;
        if (std::memchr(bytes.data() + at + keyOffset, '\0', size - keyOffset) == nullptr) return -1;
        at += static_cast<size_t>(size);
        records++;
    }
    return records;
}

// Lines in a text, counted by their newlines.
inline int countLines(const std::string& text) {
    int lines = 0;
    for (char c : text) lines += c == '\n';
    return lines;
}
