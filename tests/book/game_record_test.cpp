#include "book/game_record.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "book/store.h"
#include "eval/evaluate.h"
#include "eval/pst.h"
#include "movegen/legal.h"
#include "position/make_move.h"
#include "position/move_text.h"
#include "position/position.h"
#include "position/setup.h"
#include "search/clock.h"
#include "search/root.h"

namespace {

class GameRecordTest : public ::testing::Test {
protected:
    void SetUp() override { storeClear(); }
    void TearDown() override {
        storeClear();
        searchPly = 0;
    }
};

// Parses and pushes one move of the game; fails the test when the token is not legal.
void play(const char* token) {
    Move m = 0;
    ASSERT_EQ(parseMove(token, &m), 1) << token;
    ASSERT_EQ(pushGameMove(m), 1) << token;
}

TEST_F(GameRecordTest, PushRecordsMoveKeyAndStoredPosition) {
    ASSERT_EQ(setupFromFen(START_FEN), 1);
    storeSearchResult(20, 5);
    StoredPosition* start = storeLookup();
    ASSERT_NE(start, nullptr);
    play("e2e4");
    EXPECT_EQ(position.gamePly, 1);
    EXPECT_EQ(position.gameLength, 1);
    EXPECT_EQ(position.historyMove[0], 0x1d24u);
    EXPECT_EQ(position.historyKey[0], position.key);
    EXPECT_EQ(position.gameStoreRef[0], start);
    play("e7e5");
    EXPECT_EQ(position.gameStoreRef[1], nullptr);
    EXPECT_EQ(searchPly, 0);
}

TEST_F(GameRecordTest, NewMoveAfterTwoUndosDiscardsTheRedoMoves) {
    ASSERT_EQ(setupFromFen(START_FEN), 1);
    play("e2e4");
    play("e7e5");
    play("g1f3");
    undoGameMove();
    undoGameMove();
    EXPECT_EQ(position.gamePly, 1);
    EXPECT_EQ(position.gameLength, 3);
    play("d7d5");
    EXPECT_EQ(position.gamePly, 2);
    EXPECT_EQ(position.gameLength, 2);
    HashKey key = position.key;
    redoGameMove();
    EXPECT_EQ(position.gamePly, 2);
    EXPECT_EQ(position.key, key);
    EXPECT_EQ(position.side, WHITE);
}

TEST_F(GameRecordTest, UndoThenRedoRestoresPositionAndKey) {
    ASSERT_EQ(setupFromFen(START_FEN), 1);
    HashKey startKey = position.key;
    play("g1f3");
    play("d7d5");
    HashKey key = position.key;
    undoGameMove();
    undoGameMove();
    EXPECT_EQ(position.key, startKey);
    EXPECT_EQ(position.gamePly, 0);
    undoGameMove();  // nothing left to take back
    EXPECT_EQ(position.gamePly, 0);
    EXPECT_EQ(position.key, startKey);
    redoGameMove();
    redoGameMove();
    EXPECT_EQ(position.key, key);
    EXPECT_EQ(position.historyKey[1], key);
    EXPECT_EQ(position.gamePly, 2);
    EXPECT_EQ(position.board[27], PAWN);  // d5
    redoGameMove();                       // nothing left to replay
    EXPECT_EQ(position.gamePly, 2);
    EXPECT_EQ(positionIsConsistent(), 1);
    EXPECT_EQ(searchPly, 0);
}

// What else may run between "undo" and "redo" without playing a game move; each of these makes moves at
// ply 0 and so writes the history entries above the game.
void rejectToken() {
    Move m = 0;
    EXPECT_EQ(parseMove("a1a1", &m), 0);
}
void rejectIllegalMove() {
    Move m = 0;
    EXPECT_EQ(parseMove("e2e5", &m), 0);
}
void tryEveryMoveAtPlyZero() {
    ASSERT_GT(generateLegalMoves(), 0);
    for (int i = moveStart[0]; i < moveStart[1]; i++) {
        Move m = moveList[i];
        makeMove(m);
        unmakeMove(m);
    }
}
void searchWithoutPlaying() {
    thinkingOutput = 0;
    SearchResult result;
    EXPECT_EQ(think(&result, 3), 1);
    thinkingOutput = 1;
}
void printScore() {
    buildPieceSquareTables();
    evaluate(-ROOT_WINDOW, ROOT_WINDOW);
}

// The part of the record that "redo" must bring back exactly: the board with its counters and key, and the
// game's moves with their keys and stored positions.
void expectSameGame(const Position& a, const Position& b) {
    EXPECT_EQ(std::memcmp(&a, &b, offsetof(Position, gamePly)), 0);
    EXPECT_EQ(a.gamePly, b.gamePly);
    EXPECT_EQ(a.gameLength, b.gameLength);
    for (int i = 0; i < a.gameLength; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(a.gameMoves[i], b.gameMoves[i]);
        EXPECT_EQ(a.historyMove[i], b.historyMove[i]);
        EXPECT_EQ(a.historyKey[i], b.historyKey[i]);
        EXPECT_EQ(a.gameStoreRef[i], b.gameStoreRef[i]);
    }
}

TEST_F(GameRecordTest, RedoReplaysTheUndoneMovesWhateverRanBetween) {
    const struct {
        const char* name;
        void (*interlude)();
    } cases[] = {
        {"a rejected token", rejectToken},
        {"an illegal move", rejectIllegalMove},
        {"a legality test of every move", tryEveryMoveAtPlyZero},
        {"a search that plays nothing", searchWithoutPlaying},
        {"score", printScore},
    };
    static Position direct;
    ASSERT_EQ(setupFromFen(START_FEN), 1);
    storeSearchResult(20, 5);  // one stored position, so that the references are compared too
    play("e2e4");
    play("d7d5");
    play("e4d5");
    buildPieceSquareTables();
    std::memcpy(&direct, &position, sizeof position);
    int score = evaluate(-ROOT_WINDOW, ROOT_WINDOW);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(setupFromFen(START_FEN), 1);
        play("e2e4");
        play("d7d5");
        play("e4d5");
        for (int i = 0; i < 3; i++) undoGameMove();
        c.interlude();
        ASSERT_EQ(searchPly, 0);
        for (int i = 0; i < 3; i++) redoGameMove();
        buildPieceSquareTables();
        expectSameGame(position, direct);
        EXPECT_EQ(evaluate(-ROOT_WINDOW, ROOT_WINDOW), score);
        EXPECT_EQ(positionIsConsistent(), 1);
        EXPECT_EQ(searchPly, 0);
    }
}

// The start position itself is never compared: the third occurrence of a position reached by game moves
// first comes with 5.Nf3 (plies 1, 5 and 9).
TEST_F(GameRecordTest, KnightShuffleRepeatsAtTheThirdOccurrence) {
    ASSERT_EQ(setupFromFen(START_FEN), 1);
    const char* moves[] = {"g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6"};
    const int expected[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1};
    for (int i = 0; i < 10; i++) {
        SCOPED_TRACE(i);
        play(moves[i]);
        EXPECT_EQ(isRepetition(), expected[i]);
    }
}

TEST_F(GameRecordTest, IrreversibleMoveEndsTheRepetitionWalk) {
    ASSERT_EQ(setupFromFen(START_FEN), 1);
    const char* moves[] = {"g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1", "f6g8",
                           "e2e4", "e7e5", "g1f3", "g8f6", "f3g1", "f6g8", "g1f3"};
    for (const char* token : moves) play(token);
    EXPECT_EQ(isRepetition(), 0);  // only one earlier occurrence since the pawn moves
    play("g8f6");
    play("f3g1");
    play("f6g8");
    play("g1f3");
    EXPECT_EQ(isRepetition(), 1);
}

// Fills the game record with count moves that never repeat a position: a pawn move, then knight moves.
void fillReversibleGame(int reversible) {
    ASSERT_EQ(setupFromFen(START_FEN), 1);
    position.historyMove[0] = 0x1d24;  // e2e4
    position.historyKey[0] = 1;
    for (int i = 1; i <= reversible; i++) {
        position.historyMove[i] = 0x2fad;  // g1f3; only the word's kind matters here
        position.historyKey[i] = static_cast<HashKey>(i + 1);
    }
    position.gamePly = reversible + 1;
    position.gameLength = reversible + 1;
    position.key = 12345;
    position.side = (reversible + 1) % 2 == 0 ? WHITE : BLACK;
    position.xside = position.side ^ 1;
}

TEST_F(GameRecordTest, MoreThanHundredReversiblePliesCountAsADraw) {
    const struct {
        int reversible;
        int expected;
    } cases[] = {{100, 0}, {101, 1}, {150, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reversible);
        fillReversibleGame(c.reversible);
        EXPECT_EQ(isRepetition(), c.expected);
    }
    ASSERT_EQ(setupFromFen(START_FEN), 1);
}

// Undo, redo and the repetition walk work the same deep in a game as at its start.
TEST_F(GameRecordTest, GamePastTwoHundredMovesUndoesRedoesAndRepeats) {
    ASSERT_EQ(setupFromFen(START_FEN), 1);
    const char* cycle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    for (int i = 0; i < 440; i++) play(cycle[i % 4]);
    EXPECT_EQ(isRepetition(), 1);
    HashKey key = position.key;
    for (int i = 0; i < 3; i++) undoGameMove();
    EXPECT_EQ(position.gamePly, 437);
    for (int i = 0; i < 3; i++) redoGameMove();
    EXPECT_EQ(position.gamePly, 440);
    EXPECT_EQ(position.key, key);
    play("e2e4");
    EXPECT_EQ(isRepetition(), 0);  // the pawn move ends the walk
    const char* blackFirst[] = {"g8f6", "g1f3", "f6g8", "f3g1"};
    for (const char* token : blackFirst) play(token);
    EXPECT_EQ(isRepetition(), 0);
    for (const char* token : blackFirst) play(token);
    EXPECT_EQ(isRepetition(), 1);  // the position after e2e4 a third time
    EXPECT_EQ(position.gameLength, 449);
}

TEST_F(GameRecordTest, RecordStopsAtItsLimit) {
    ASSERT_EQ(setupFromFen(START_FEN), 1);
    const char* cycle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    for (int i = 0; i < GAME_PLY_LIMIT; i++) play(cycle[i % 4]);
    EXPECT_EQ(position.gamePly, GAME_PLY_LIMIT);
    Move m = 0;
    ASSERT_EQ(parseMove("g1f3", &m), 1);
    HashKey key = position.key;
    EXPECT_EQ(pushGameMove(m), 0);
    EXPECT_EQ(position.gamePly, GAME_PLY_LIMIT);
    EXPECT_EQ(position.gameLength, GAME_PLY_LIMIT);
    EXPECT_EQ(position.key, key);
    EXPECT_EQ(position.side, WHITE);
    EXPECT_EQ(position.board[62], KNIGHT);  // g1
}

}  // namespace
