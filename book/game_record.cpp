#include "book/game_record.h"

#include "book/store.h"
#include "position/make_move.h"
#include "position/position.h"

constexpr int REPETITION_LIMIT = 2;        // two earlier occurrences make the third
constexpr int REVERSIBLE_PLY_LIMIT = 100;  // the fifty-move rule, in plies

int pushGameMove(Move m) {
    if (position.gamePly >= GAME_PLY_LIMIT) return 0;
    // Looked up before the move: learning and the games file speak of the position the move was played in.
    // A Chess960 game refers to no stored position, so its learning leaves the store alone.
    StoredPosition* stored = position.chess960 ? nullptr : storeLookup();
    searchPly = 0;
    makeMove(m);
    searchPly = 0;
    int ply = position.gamePly;
    position.historyMove[ply] = m;
    position.historyKey[ply] = position.key;
    position.gameMoves[ply] = m;
    position.gameStoreRef[ply] = stored;
    position.gamePly = ply + 1;
    position.gameLength = ply + 1;
    return 1;
}

void undoGameMove() {
    if (position.gamePly <= 0) return;
    searchPly = 0;  // unmake steps back to entry gamePly - 1
    unmakeMove(position.historyMove[position.gamePly - 1]);
    position.gamePly--;
    searchPly = 0;
}

void dropLastGameMove() {
    undoGameMove();
    position.gameLength = position.gamePly;
}

void redoGameMove() {
    if (position.gamePly >= position.gameLength) return;
    searchPly = 0;
    // Replayed from the game's own list: the history entry may hold a move of a search or a legality test.
    makeMove(position.gameMoves[position.gamePly]);
    position.gamePly++;
    searchPly = 0;
}

int isRepetition() {
    int color = position.xside;
    int repetitions = 0;
    int plies = 0;
    // The position right after the set-up has no stored key, so the walk stops before move 0.
    for (int i = position.gamePly - 1; i > 0; i--, color ^= 1) {
        if (moveIsIrreversible(position.historyMove[i])) return 0;
        if (color == position.side && position.historyKey[i - 1] == position.key) {
            if (++repetitions >= REPETITION_LIMIT) return 1;
        }
        if (++plies > REVERSIBLE_PLY_LIMIT) return 1;
    }
    return 0;
}
