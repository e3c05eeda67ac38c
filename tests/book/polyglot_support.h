#pragma once

// Polyglot books written by the tests: entries from coordinate move texts, sorted as a book maker sorts them.

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "book/polyglot.h"

// The format's move word of a coordinate move text such as "e1h1" or "e7e8q".
inline int32_t bookMoveOf(const std::string& text) {
    auto square = [](const char* name) { return (name[1] - '1') * 8 + (name[0] - 'a'); };
    int32_t move = square(text.c_str() + 2) | (square(text.c_str()) << 6);
    if (text.size() > 4) move |= static_cast<int32_t>(std::string(" nbrq").find(text[4])) << 12;
    return move;
}

struct BookLine {
    uint64_t key;
    std::string move;
    int weight;
};

// Writes the entries sorted by key (stable, so a position's moves keep their order), as a book maker does.
inline void writeBook(const std::string& path, std::vector<BookLine> lines, bool sort = true) {
    if (sort) std::stable_sort(lines.begin(), lines.end(), [](auto& a, auto& b) { return a.key < b.key; });
    std::ofstream out(path, std::ios::binary);
    for (const BookLine& line : lines) {
        unsigned char bytes[POLYGLOT_ENTRY_SIZE] = {};
        for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(line.key >> (56 - 8 * i));
        int32_t move = bookMoveOf(line.move);
        bytes[8] = static_cast<unsigned char>(move >> 8);
        bytes[9] = static_cast<unsigned char>(move);
        bytes[10] = static_cast<unsigned char>(line.weight >> 8);
        bytes[11] = static_cast<unsigned char>(line.weight);
        bytes[15] = 0x5a;  // the learn field means nothing to the reader
        out.write(reinterpret_cast<const char*>(bytes), sizeof bytes);
    }
}
