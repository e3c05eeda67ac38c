/*
 * Picks a move from the engine's own book by trying each listed move on the board and looking up
 * the position it reaches. chooseBookMove narrows those candidates to book positions with the
 * lowest learned value and draws one at random. Neither function reads bookAllowed, so obeying the
 * option is left to the caller.
 */
#include "book/book_choice.h"

#include <cstdint>
#include <cstdlib>

#include "position/make_move.h"
#include "position/position.h"

int32_t bookAllowed = 1;

static int applyOwnBook(int64_t on, const char*, char*, int) {
    bookAllowed = static_cast<int32_t>(on);
    return 1;
}

const EngineOption bookOptions[BOOK_OPTION_COUNT] = {
    {"OwnBook", OPTION_CHECK, 1, 0, 1, nullptr, nullptr, 0, applyOwnBook},
};

int collectBookCandidates(int first, int last, BookCandidate* candidates, int* count) {
    *count = 0;
    int gamePly = position.gamePly;
    // The engine never plays a book move onto the square its own previous move came from.
    int previousFrom = gamePly >= 2 ? moveFrom(position.historyMove[gamePly - 2]) : -1;
    for (int i = first; i <= last && *count < BOOK_CANDIDATE_LIMIT; ++i) {
        Move m = moveList[i];
        if (moveTo(m) == previousFrom) continue;
        // The lookup takes no argument and works on the current position, so the move must be on
        // the board; it is taken back before the null test so that both paths restore the
        // position.
        makeMove(m);
        StoredPosition* r = storeLookup();
        unmakeMove(m);
        if (r == nullptr) continue;
        candidates[*count].move = m;
        candidates[*count].stored = r;
        ++*count;
    }
    return *count > 0 ? 1 : 0;
}

Move chooseBookMove(int first, int last) {
    BookCandidate candidates[BOOK_CANDIDATE_LIMIT];
    int count;
    if (!collectBookCandidates(first, last, candidates, &count)) return 0;
    int bookMoves = 0;
    int lowest = 0;
    for (int i = 0; i < count; ++i) {
        if (candidates[i].stored->fromBook != 1) continue;
        // Learned values 2, 0 and 0 give lowest 0, so two candidates stay in the draw.
        if (bookMoves == 0 || candidates[i].stored->learned < lowest) lowest = candidates[i].stored->learned;
        ++bookMoves;
    }
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        if (candidates[i].stored->fromBook == 1 && candidates[i].stored->learned == lowest) {
            // Compacting in place works because kept never exceeds i.
            candidates[kept++] = candidates[i];
        }
    }
    // Also keeps the modulo below from dividing by zero.
    if (kept == 0) return 0;
    // A lone book move that has gone wrong more than three times on balance is left to the search.
    if (bookMoves == 1 && lowest > 3) return 0;
    return candidates[std::rand() % kept].move;
}
