#pragma once

// Helpers for the move-generation tests: the list of the current ply as one line of coordinate moves, a
// way to play a line of moves on top of a set-up, and a fixture that leaves searchPly at 0.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "movegen/legal.h"
#include "position/make_move.h"
#include "position/move_text.h"
#include "position/position.h"

inline std::string moveText(Move m) {
    std::string text = std::string(squareNames[moveFrom(m)]) + squareNames[moveTo(m)];
    if (m & MOVE_PROMOTION) text += "?pnbrqk"[movePiece(m)];
    return text;
}

// The moves of the list of ply searchPly (only those from square from, when given), separated by blanks.
inline std::string listText(int from = -1) {
    std::string text;
    for (int i = moveStart[searchPly]; i < moveStart[searchPly + 1]; ++i) {
        if (from >= 0 && moveFrom(moveList[i]) != from) continue;
        if (!text.empty()) text += ' ';
        text += moveText(moveList[i]);
    }
    return text;
}

inline int listLength() { return moveStart[searchPly + 1] - moveStart[searchPly]; }

class MoveListTest : public ::testing::Test {
protected:
    // Plays the blank-separated legal moves of line with makeMove; false when one of them is not legal.
    bool play(const std::string& line) {
        size_t begin = 0;
        while (begin < line.size()) {
            size_t end = line.find(' ', begin);
            if (end == std::string::npos) end = line.size();
            const std::string token = line.substr(begin, end - begin);
            begin = end + 1;
            if (!generateLegalMoves()) return false;
            Move found = 0;
            for (int i = moveStart[searchPly]; i < moveStart[searchPly + 1] && !found; ++i)
                if (moveText(moveList[i]) == token) found = moveList[i];
            if (!found) return false;
            makeMove(found);
            played.push_back(found);
        }
        return true;
    }

    // Takes back everything play made.
    void takeBack() {
        while (!played.empty()) {
            unmakeMove(played.back());
            played.pop_back();
        }
    }

    void TearDown() override {
        takeBack();
        searchPly = 0;
    }

private:
    std::vector<Move> played;
};
