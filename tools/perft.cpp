// tavrik-perft "<FEN>" <depth> [--divide] [--plain] [--engine-moves] [--chess960]: counts the leaves of the
// legal-move tree, for checking move generation and make/unmake against known totals and for measuring
// their speed. It counts every legal move, promotions to all four pieces, as published tables do;
// --engine-moves counts the moves of the engine's own generator, which promotes to a queen or a knight
// only. The total comes from the fast counter with its table of subtrees; --divide counts each root move's
// subtree with the plain counter, which walks every node above the last ply, and --plain uses the plain
// counter for the total as well. --chess960 sets the position up under Chess960 rules: castling letters of
// Shredder-FEN or X-FEN, castling moves as the king taking its own rook; the FEN may then also be a start
// position's number, 0 to 959. Without the flag a castling field with file letters (HAha) turns it on as
// well, since standard chess has no such letters; X-FEN's KQkq on a Chess960 position needs the flag.

#include "movegen/perft.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "driver/engine.h"
#include "movegen/legal.h"
#include "position/make_move.h"
#include "position/move_text.h"
#include "position/position.h"
#include "position/setup.h"
#include "position/tables.h"

static int usage() {
    std::fprintf(
        stderr, "usage: tavrik-perft \"<FEN>\" <depth> [--divide] [--plain] [--engine-moves] [--chess960]\n");
    return 2;
}

// The depth as a whole number in 0..PERFT_DEPTH_LIMIT, or -1.
static int parseDepth(const char* text) {
    if (*text < '0' || *text > '9') return -1;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (*end != '\0' || value > PERFT_DEPTH_LIMIT) return -1;
    return static_cast<int>(value);
}

// 2^21 entries of 16 bytes: room for every subtree of the start position to depth 7.
constexpr uint64_t PERFT_TABLE_SIZE = uint64_t{1} << 21;

constexpr char promotionLetter[8] = {0, 'p', 'n', 'b', 'r', 'q', 'k', 0};

// Coordinate text of a move, as the engine prints it.
static char* formatMove(Move m, char* buffer) {
    std::memcpy(buffer, squareNames[moveFrom(m)], 2);
    std::memcpy(buffer + 2, squareNames[moveTo(m)], 2);
    int length = 4;
    if (m & MOVE_PROMOTION) buffer[length++] = promotionLetter[movePiece(m)];
    buffer[length] = '\0';
    return buffer;
}

// 1 when the FEN's castling field (its third field) holds a file letter, as Shredder-FEN writes rights.
static int hasFileLetters(const char* fen) {
    int field = 0;
    for (const char* c = fen; *c; c++) {
        if (*c == ' ') {
            if (c > fen && c[-1] != ' ') field++;
            continue;
        }
        if (field == 2 && ((*c >= 'A' && *c <= 'H') || (*c >= 'a' && *c <= 'h'))) return 1;
    }
    return 0;
}

int main(int argc, char** argv) {
    const char* fen = nullptr;
    const char* depthText = nullptr;
    int divide = 0;
    int plain = 0;
    int moves = PERFT_ALL_MOVES;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--divide") == 0)
            divide = 1;
        else if (std::strcmp(argv[i], "--plain") == 0)
            plain = 1;
        else if (std::strcmp(argv[i], "--engine-moves") == 0)
            moves = PERFT_ENGINE_MOVES;
        else if (std::strcmp(argv[i], "--chess960") == 0)
            setChess960Setups(1);
        else if (!fen)
            fen = argv[i];
        else if (!depthText)
            depthText = argv[i];
        else
            return usage();
    }
    if (!fen || !depthText) return usage();
    const int depth = parseDepth(depthText);
    if (depth < 0) {
        std::fprintf(stderr, "tavrik-perft: invalid depth \"%s\" (expected a whole number from 0 to %d)\n",
                     depthText, PERFT_DEPTH_LIMIT);
        return 2;
    }

    initTables();
    char startFen[CHESS960_FEN_SIZE];
    if (chess960Setups && std::strspn(fen, "0123456789") == std::strlen(fen) && std::strlen(fen) <= 3 &&
        chess960StartFen(std::atoi(fen), startFen, sizeof startFen))
        fen = startFen;
    if (!chess960Setups && hasFileLetters(fen)) setChess960Setups(1);
    if (!setupFromFen(fen)) {
        if (setupFault != nullptr)
            std::fprintf(stderr, "tavrik-perft: invalid FEN \"%s\": %s\n", fen, setupFault);
        else
            std::fprintf(stderr, "tavrik-perft: invalid FEN \"%s\"\n", fen);
        return 1;
    }
    if (!generateLegalMoves()) {
        std::fprintf(stderr, "tavrik-perft: illegal position: the side to move can capture the king\n");
        return 1;
    }

    const auto start = std::chrono::steady_clock::now();
    uint64_t leaves = 0;
    if (divide && depth > 0) {
        // perft below regenerates only the plies above the root, so the root list stays intact.
        char text[8];
        for (int i = moveStart[0]; i < moveStart[1]; ++i) {
            const Move m = moveList[i];
            // The rook and bishop promotions, which the engine's list leaves out, follow its queen promotion.
            const int under = moves == PERFT_ALL_MOVES && (m & MOVE_PROMOTION) && movePiece(m) == QUEEN;
            const Move rootMoves[3] = {m, underPromotion(m, ROOK), underPromotion(m, BISHOP)};
            for (int k = 0; k < (under ? 3 : 1); ++k) {
                makeMove(rootMoves[k]);
                const uint64_t count = perft(depth - 1, moves);
                unmakeMove(rootMoves[k]);
                leaves += count;
                std::printf("%s %llu\n", formatMove(rootMoves[k], text),
                            static_cast<unsigned long long>(count));
            }
        }
    } else if (plain) {
        leaves = perft(depth, moves);
    } else {
        // Zeroed pages cost nothing until the count reaches them; a refused table leaves the plain counter.
        PerftTable table{static_cast<PerftEntry*>(std::calloc(PERFT_TABLE_SIZE, sizeof(PerftEntry))),
                         PERFT_TABLE_SIZE - 1};
        leaves = table.entries ? perftWithTable(depth, table, moves) : perft(depth, moves);
        std::free(table.entries);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::printf("%llu\n", static_cast<unsigned long long>(leaves));
    if (seconds > 0)
        std::fprintf(stderr, "%.3f s, %.0f nodes per second\n", seconds,
                     static_cast<double>(leaves) / seconds);
    else
        std::fprintf(stderr, "0.000 s\n");
    return 0;
}
