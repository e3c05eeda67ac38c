#include "movegen/perft.h"

#include <cassert>

#include "movegen/legal.h"
#include "position/make_move.h"
#include "position/position.h"

uint64_t perft(int depth) {
    assert(depth >= 0 && depth <= PERFT_DEPTH_LIMIT);
    if (depth == 0) return 1;
    if (!generateLegalMoves()) return 0;
    const int ply = searchPly;
    const int begin = moveStart[ply];
    const int end = moveStart[ply + 1];
    // The last ply's leaves are its legal moves: no need to make them.
    if (depth == 1) return static_cast<uint64_t>(end - begin);
    uint64_t leaves = 0;
    for (int i = begin; i < end; ++i) {
        const Move m = moveList[i];
        makeMove(m);
        leaves += perft(depth - 1);
        unmakeMove(m);
    }
    return leaves;
}
