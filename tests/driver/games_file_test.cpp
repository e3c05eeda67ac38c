/*
 * Checks the line of text that writeGamesFile appends for a game. The tests put moves and stored
 * positions straight into the global position through record(), without playing them, then compare
 * the whole file as readText returns it. The fixture points gamesFileName at a temporary file and
 * afterwards restores the name and the start position.
 */
#include "driver/games_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "book/store.h"
#include "driver/engine.h"
#include "position/position.h"
#include "position/setup.h"

namespace {

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    // A file that does not exist reads as "", just like an empty one.
    text << in.rdbuf();
    return text.str();
}

StoredPosition storedWith(int score, int depth, int side) {
    // The braces set the remaining fields to zero.
    StoredPosition stored{};
    stored.score = score;
    stored.depth = depth;
    stored.sideToMove = side;
    return stored;
}

class GamesFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(setupFromFen(START_FEN), 1);
        std::memcpy(savedName, gamesFileName, sizeof savedName);
        // One name per process: ctest runs the tests of this suite side by side.
        path = ::testing::TempDir() + "tavrik_games_file_test." + std::to_string(getpid()) + ".pgn";
        std::remove(path.c_str());
        std::snprintf(gamesFileName, sizeof gamesFileName, "%s", path.c_str());
    }
    void TearDown() override {
        std::memcpy(gamesFileName, savedName, sizeof savedName);
        std::remove(path.c_str());
        searchPly = 0;
        ASSERT_EQ(setupFromFen(START_FEN), 1);
    }
    // Puts a game record in place; the games file reads nothing but the moves and their stored positions.
    void record(const Move* moves, StoredPosition* const* stored, int length, int ply) {
        for (int i = 0; i < length; i++) {
            position.gameMoves[i] = moves[i];
            position.gameStoreRef[i] = stored[i];
        }
        // Length and ply are separate, so a test can describe a game with moves taken back.
        position.gameLength = length;
        position.gamePly = ply;
    }
    char savedName[FILE_NAME_SIZE];
    std::string path;
};

constexpr Move E2E4 = 0x1d24;
// Squares count from a8 = 0 along each row downwards: e7 is 8 + 4 = 12 and e5 is 24 + 4 = 28.
const Move E7E5 = encodeMove(12, 28, PAWN, 0);
constexpr Move G1F3 = 0x2fad;
const Move B8C6 = encodeMove(1, 18, KNIGHT, 0);
constexpr Move E1G1 = 0x08006f3e;
// A promotion is encoded with the new piece in place of the pawn, together with its flag.
const Move E7E8Q = encodeMove(12, 4, QUEEN, MOVE_PROMOTION);

TEST_F(GamesFileTest, LineHoldsNumberedMovesWithWhiteScores) {
    StoredPosition start = storedWith(20, 3, WHITE);
    StoredPosition afterE5 = storedWith(35, 6, WHITE);
    StoredPosition afterE4 = storedWith(35, 5, BLACK);
    StoredPosition bookOnly = storedWith(99, 0, WHITE);
    const Move moves[] = {E2E4, E7E5, G1F3, B8C6, E1G1, E7E8Q};
    // Entry i belongs to the position before move i. Black's 35 before e7e5 is written as -35,
    // from White's side. A null entry gives no score, and neither does bookOnly, whose depth is 0.
    StoredPosition* const stored[] = {&start, &afterE4, &afterE5, nullptr, &bookOnly, nullptr};
    record(moves, stored, 6, 6);
    writeGamesFile();
    EXPECT_EQ(readText(path), " 1. e2e4{20} e7e5{-35}  2. g1f3{35} b8c6  3. e1g1 e7e8q \n");
}

TEST_F(GamesFileTest, ScoreItemFollowsTheExampleGame) {
    StoredPosition start = storedWith(20, 4, WHITE);
    StoredPosition afterE5 = storedWith(35, 4, WHITE);
    const Move moves[] = {E2E4, E7E5, G1F3};
    // The null entry drops the score of e7e5 alone; the moves around it keep theirs.
    StoredPosition* const stored[] = {&start, nullptr, &afterE5};
    record(moves, stored, 3, 3);
    writeGamesFile();
    EXPECT_EQ(readText(path), " 1. e2e4{20} e7e5  2. g1f3{35} \n");
}

TEST_F(GamesFileTest, UndoneMovesAreStillWritten) {
    const Move moves[] = {E2E4, E7E5, G1F3};
    StoredPosition* const stored[] = {nullptr, nullptr, nullptr};
    // Three moves are recorded but the game stands at ply 1. The line follows gameLength, not
    // gamePly.
    record(moves, stored, 3, 1);
    writeGamesFile();
    EXPECT_EQ(readText(path), " 1. e2e4 e7e5  2. g1f3 \n");
}

TEST_F(GamesFileTest, EachCallAppendsOneLineAndAnEmptyGameIsAnEmptyLine) {
    // SetUp has left a game of length 0, so the line consists of its newline only.
    writeGamesFile();
    EXPECT_EQ(readText(path), "\n");
    const Move moves[] = {E2E4};
    StoredPosition* const stored[] = {nullptr};
    record(moves, stored, 1, 1);
    writeGamesFile();
    EXPECT_EQ(readText(path), "\n 1. e2e4 \n");
}

TEST_F(GamesFileTest, NothingIsWrittenWithoutAName) {
    // Only the global is emptied; path still names the file that would have been written, and
    // TearDown restores the global.
    gamesFileName[0] = '\0';
    writeGamesFile();
    EXPECT_EQ(readText(path), "");
}

}  // namespace
