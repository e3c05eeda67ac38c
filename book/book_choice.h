#pragma once

#include "book/store.h"
#include "position/types.h"

struct BookCandidate {
    Move move;
    StoredPosition* stored;
};
constexpr int BOOK_CANDIDATE_LIMIT = 512;

extern int32_t bookAllowed;  // 0 when the front end turned the engine's books off ("OwnBook")
constexpr int BOOK_OPTION_COUNT = 1;
extern const EngineOption bookOptions[BOOK_OPTION_COUNT];

// Collects the moves of moveList[first..last] that lead to a stored position; 1 when there is one.
int collectBookCandidates(int first, int last, BookCandidate* candidates, int* count);
// A book move among moveList[first..last], or 0.
Move chooseBookMove(int first, int last);
