#pragma once

// Shared helpers of the book tests: a fixture that starts and ends with an empty store, game moves from
// text, the store's contents as key texts, and a scratch directory for files.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "book/game_record.h"
#include "book/store.h"
#include "movegen/legal.h"
#include "position/position.h"
#include "position/setup.h"

// Things a data file's name can stand for that are no regular file: each is made at the path given.
struct NonRegularFileKind {
    const char* name;
    int (*make)(const char* path);
};
inline const NonRegularFileKind NON_REGULAR_FILE_KINDS[] = {
    {"a directory", [](const char* path) { return mkdir(path, 0755); }},
    {"a link to /dev/zero", [](const char* path) { return symlink("/dev/zero", path); }},
    {"a FIFO", [](const char* path) { return mkfifo(path, 0644); }},
};

class BookTest : public ::testing::Test {
protected:
    void SetUp() override { storeClear(); }
    void TearDown() override {
        storeClear();
        searchPly = 0;
    }
};

// Plays the blank-separated coordinate moves as game moves; false when one is not accepted.
inline bool playGameMoves(const std::string& moves) {
    std::istringstream in(moves);
    for (std::string token; in >> token;) {
        Move m;
        if (!parseMove(token.c_str(), &m) || !pushGameMove(m)) return false;
    }
    return true;
}

inline std::string currentKeyText() {
    char text[KEY_TEXT_SIZE];
    positionKeyText(text);
    return text;
}

// The key texts of every record in the store, sorted.
inline std::vector<std::string> storedKeyTexts() {
    std::vector<std::string> texts;
    for (StoredPosition* head : storeBuckets)
        for (StoredPosition* r = head; r != nullptr; r = r->next) texts.push_back(r->keyText);
    std::sort(texts.begin(), texts.end());
    return texts;
}

// The key texts of the positions after each move of each line, from the initial position, sorted and
// without repeats: what the book loader should store for these lines.
inline std::vector<std::string> keyTextsAlong(const std::vector<std::string>& lines) {
    std::vector<std::string> texts;
    for (const std::string& line : lines) {
        setupStartPosition();
        std::istringstream in(line);
        for (std::string token; in >> token;) {
            Move m;
            EXPECT_EQ(parseMove(token.c_str(), &m), 1) << token;
            EXPECT_EQ(pushGameMove(m), 1) << token;
            texts.push_back(currentKeyText());
        }
    }
    std::sort(texts.begin(), texts.end());
    texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
    return texts;
}

// A fresh directory under /tmp, removed with everything in it at the end of the test.
class ScratchDir {
public:
    ScratchDir() {
        char pattern[] = "/tmp/tavrik-book-XXXXXX";
        EXPECT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    ~ScratchDir() {
        std::string command = "rm -rf '" + dir + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    std::string file(const std::string& name) const { return dir + "/" + name; }

private:
    std::string dir;
};
