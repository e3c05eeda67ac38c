// Finds the multipliers of the slider attack tables in position/magics.h and prints that file; with a
// path, it compares the file there with what it would print instead and fails when they differ. Each
// multiplier maps every subset of a square's blocking squares to a table index without two subsets of
// different attack sets meeting; the search draws from a generator of its own with a fixed seed, so a
// run always prints the same file. The 64-bit multipliers come first; the pairs of 32-bit ones for 32-bit
// targets are drawn after them, so adding them changed none of the first.
#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Bitboard = uint64_t;

// (row step, file step); squares count from a8, row * 8 + file.
constexpr int DIRECTIONS[2][4][2] = {{{1, 0}, {-1, 0}, {0, 1}, {0, -1}},    // rook
                                     {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}}};  // bishop

bool onBoard(int row, int file) { return row >= 0 && row < 8 && file >= 0 && file < 8; }

// The attack set of the kind from sq, each ray stopped at its first occupied square; with edges false,
// only the squares that can block something behind them (the blocking mask).
Bitboard walk(int kind, int sq, Bitboard occupied, bool edges) {
    Bitboard attacks = 0;
    for (const auto& d : DIRECTIONS[kind]) {
        for (int row = sq / 8 + d[0], file = sq % 8 + d[1]; onBoard(row, file); row += d[0], file += d[1]) {
            if (!edges && !onBoard(row + d[0], file + d[1])) break;
            const Bitboard bit = Bitboard{1} << (row * 8 + file);
            attacks |= bit;
            if (occupied & bit) break;
        }
    }
    return attacks;
}

uint64_t state = 0x9e3779b97f4a7c15ull;
uint64_t next() {
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return state * 0x2545f4914f6cdd1dull;
}

// The index of a subset of blocking squares: the top bits of one 64-bit product, or with folded set the
// top bits of the two 32-bit products of the halves (low multiplier in the low half of magic), xor'd.
size_t indexOf(Bitboard subset, Bitboard magic, int bits, bool folded) {
    if (!folded) return (subset * magic) >> (64 - bits);
    const uint32_t product = static_cast<uint32_t>(subset) * static_cast<uint32_t>(magic) ^
                             static_cast<uint32_t>(subset >> 32) * static_cast<uint32_t>(magic >> 32);
    return product >> (32 - bits);
}

// A multiplier for the square: sparse random numbers are tried until one keeps every two subsets of
// different attack sets apart.
Bitboard findMagic(int kind, int sq, bool folded) {
    const Bitboard mask = walk(kind, sq, 0, false);
    const int bits = std::popcount(mask);
    std::vector<Bitboard> subsets, attacks;
    Bitboard subset = 0;
    do {
        subsets.push_back(subset);
        attacks.push_back(walk(kind, sq, subset, true));
        subset = (subset - mask) & mask;
    } while (subset);
    std::vector<Bitboard> table(size_t{1} << bits);
    std::vector<int> stamp(size_t{1} << bits, -1);
    for (int attempt = 0;; attempt++) {
        const Bitboard magic = next() & next() & next();
        if (!folded && std::popcount((mask * magic) >> 56) < 6) continue;
        bool ok = true;
        for (size_t i = 0; i < subsets.size() && ok; i++) {
            const size_t index = indexOf(subsets[i], magic, bits, folded);
            if (stamp[index] != attempt) {
                stamp[index] = attempt;
                table[index] = attacks[i];
            } else if (table[index] != attacks[i]) {
                ok = false;
            }
        }
        if (ok) return magic;
    }
}

// The text of position/magics.h.
// One table of the file: the multipliers of both kinds, by square.
std::string magicsTable(const char* name, bool folded) {
    std::string out = std::string("inline constexpr uint64_t ") + name + "[2][64] = {\n";
    for (int kind = 0; kind < 2; kind++) {
        out += "    {\n";
        for (int sq = 0; sq < 64; sq++) {
            char number[32];
            std::snprintf(number, sizeof number, "0x%016llxull,",
                          static_cast<unsigned long long>(findMagic(kind, sq, folded)));
            out += sq % 4 == 0 ? "        " : " ";
            out += number;
            if (sq % 4 == 3) out += "\n";
        }
        out += "    },\n";
    }
    return out + "};\n";
}

std::string magicsFile() {
    std::string out =
        "#pragma once\n\n"
        "// Written by tools/find_magics.cpp: the multipliers of the slider attack tables, by kind (rook,\n"
        "// bishop) and square. FOLDED_MAGICS holds two 32-bit multipliers in each word, for the low and\n"
        "// the high half of the blocking squares, whose products are xor'd on 32-bit targets.\n\n"
        "#include <cstdint>\n\n"
        "namespace sliders_detail {\n\n";
    out += magicsTable("MAGICS", false);
    out += "\n";
    out += magicsTable("FOLDED_MAGICS", true);
    return out + "\n}  // namespace sliders_detail\n";
}

}  // namespace

int main(int argc, char** argv) {
    const std::string text = magicsFile();
    if (argc < 2) {
        std::fputs(text.c_str(), stdout);
        return 0;
    }
    std::FILE* file = std::fopen(argv[1], "rb");
    if (!file) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    std::string found;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) found.append(buffer, n);
    std::fclose(file);
    if (found != text) {
        std::fprintf(stderr, "%s differs from what tools/find_magics.cpp writes\n", argv[1]);
        return 1;
    }
    return 0;
}
