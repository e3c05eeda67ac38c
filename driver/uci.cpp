#include "driver/uci.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "book/book_choice.h"
#include "book/game_record.h"
#include "book/polyglot.h"
#include "driver/engine.h"
#include "driver/games_file.h"
#include "driver/input.h"
#include "driver/options.h"
#include "driver/resign.h"
#include "driver/time_control.h"
#include "movegen/legal.h"
#include "position/move_text.h"
#include "position/position.h"
#include "position/setup.h"
#include "search/clock.h"
#include "search/root.h"
#include "search/tt.h"

constexpr int MATED_SCORE = 999999;       // a side mated at ply p scores p - 999999
constexpr int MATE_SCORE_BOUND = 999900;  // beyond it a score is a mate
constexpr char EMPTY_TEXT[] = "<empty>";

// The limits of "go" that take a number.
constexpr const char* numericLimits[] = {"wtime",    "btime", "winc",  "binc", "movestogo",
                                         "movetime", "depth", "nodes", "mate"};
constexpr int64_t MATE_MOVES_LIMIT = 1000;  // longer than any mate a search of 90 plies can find

// What "go" asked for, kept for "ponderhit": the clock applies once the expected move is played.
struct GoRequest {
    int64_t timeLeft;  // -1: no clock given
    int64_t increment;
    int32_t movesToGo;
    int64_t moveTime;  // -1: none
    int32_t infinite;
};

static int32_t searching = 0;      // a "go" is running
static int32_t pondering = 0;      // the running "go" is "go ponder" and no "ponderhit" came yet
static int32_t stopRequested = 0;  // "stop" (or "quit") came during the search
static int32_t quitRequested = 0;
static int32_t infiniteSearch = 0;  // the running "go" waits for "stop" before its "bestmove"
static int32_t endsByItself = 0;    // the running "go" (after "ponderhit", for a ponder search) has a limit
static GoRequest ponderRequest;
// What the lines examined during a search left in the queue for the command loop: a "go" among them
// starts a search of its own, and a "stop" or "ponderhit" behind it belongs to that search.
static int32_t searchQueued = 0;
// The last "position" was refused: "go" has no position the front end knows of to search.
static int32_t positionRefused = 0;
// The engine's move of the last "go" is on the record, and no "position" came since: a repeated "go"
// searches the position as sent, without that move.
static int32_t engineMoveOnRecord = 0;

static int applyPonder(int64_t, const char*, char*, int) { return 1; }

const EngineOption uciOptions[UCI_OPTION_COUNT] = {
    {"Ponder", OPTION_CHECK, 0, 0, 1, nullptr, nullptr, 1, applyPonder},
};
// Whether the last "position" extended the game by one move after the engine's own: then "go" answers
// that move, and the learning and repetition rules of a game run.
static int32_t answersOpponent = 0;
static int32_t engineMovedLast = 0;
static int32_t extendedByOne = 0;  // the last "position" added exactly one move to the record
// Lines of a UCI session: a "position" line lists the whole game.
static char commandLine[LONG_LINE_SIZE];

static void printUciNote(const char* text) { std::printf("info string %s\n", text); }

void resetUci() {
    searching = pondering = stopRequested = quitRequested = infiniteSearch = endsByItself = 0;
    searchQueued = positionRefused = engineMoveOnRecord = 0;
    answersOpponent = engineMovedLast = extendedByOne = 0;
    thinkingPrinter = printThinking;
    bookNotePrinter = printBookNoteAsComment;
    closePolyglotBook();
    resignationLines = 1;
    bookAllowed = 1;
    analyseMode = 0;
    moveOverheadMillis = DEFAULT_MOVE_OVERHEAD;
    setChess960Setups(0);
}

constexpr char SEPARATORS[] = " \t\r\n";

static bool isBlank(char c) { return std::strchr(SEPARATORS, c) != nullptr && c != '\0'; }

static int nextToken(const char** cursor, char* token) { return nextToken(cursor, token, SEPARATORS); }

static void sayInfo(const char* text, const char* detail) { std::printf("info string %s%s\n", text, detail); }

static void printOption(const EngineOption& option) {
    std::printf("option name %s type ", option.name);
    switch (option.kind) {
        case OPTION_CHECK:
            std::printf("check default %s\n", option.defaultValue ? "true" : "false");
            break;
        case OPTION_SPIN:
            std::printf("spin default %d min %d max %d\n", option.defaultValue, option.minValue,
                        option.maxValue);
            break;
        case OPTION_STRING:
        case OPTION_FILE:
            // An empty default is shown as UCI front ends read it, and "<empty>" is taken back as empty.
            std::printf("string default %s\n",
                        option.defaultText[0] != '\0' ? option.defaultText : EMPTY_TEXT);
            break;
        default:
            std::printf("button\n");
            break;
    }
}

static void printIdentity() {
    std::printf("id name %s %s\n", ENGINE_NAME, TAVRIK_VERSION);
    std::printf("id author the tavrik authors\n");
    for (int i = 0; i < engineOptionCount(); ++i) printOption(engineOption(i));
    std::printf("uciok\n");
}

// "setoption name NAME [value VALUE]": the name may hold blanks, the value is the rest of the line.
static void setOption(const char* cursor) {
    char token[INPUT_LINE_SIZE];
    if (!nextToken(&cursor, token) || std::strcmp(token, "name") != 0) {
        sayInfo("setoption needs: setoption name NAME [value VALUE]", "");
        return;
    }
    char name[INPUT_LINE_SIZE] = "";
    const char* valueText = nullptr;
    while (nextToken(&cursor, token)) {
        if (std::strcmp(token, "value") == 0) {
            while (isBlank(*cursor)) cursor++;
            valueText = cursor;
            break;
        }
        size_t length = std::strlen(name);
        if (length + std::strlen(token) + 2 > sizeof name) break;  // no option has such a name
        if (length > 0) name[length++] = ' ';
        std::strcpy(name + length, token);
    }
    char value[INPUT_LINE_SIZE] = "";
    if (valueText != nullptr) {
        std::snprintf(value, sizeof value, "%s", valueText);
        size_t length = std::strlen(value);
        while (length > 0 && isBlank(value[length - 1])) value[--length] = '\0';
    }
    const EngineOption* option = findEngineOption(name);
    if (option == nullptr) {
        sayInfo("no such option: ", name[0] != '\0' ? name : "(none)");
        return;
    }
    if ((option->kind == OPTION_STRING || option->kind == OPTION_FILE) && std::strcmp(value, EMPTY_TEXT) == 0)
        value[0] = '\0';
    char message[INPUT_LINE_SIZE];
    // A rejected value always says why; an accepted one may leave a note (the book a path opened).
    if (!setEngineOption(*option, value, message, sizeof message) || message[0] != '\0') sayInfo(message, "");
}

// The games file takes one line per game: the game that "ucinewgame" ends is written before the next.
static void startNewGame() {
    if (position.gameLength > 0 && std::strcmp(position.setupText, START_FEN) == 0) writeGamesFile();
    setupStartPosition();
    engineMovedLast = 0;
    extendedByOne = 0;
    engineMoveOnRecord = 0;
}

// "position startpos|fen FEN [moves ...]". A position that continues the game on the board keeps its
// record (and what the store and the learning know of it); any other is set up anew. 0 when the position
// is refused and the board is left as it was.
static int setUpPosition(const char* cursor) {
    char token[INPUT_LINE_SIZE];
    char fen[INPUT_LINE_SIZE] = "";
    if (!nextToken(&cursor, token)) {
        sayInfo("position needs startpos or fen FEN; unchanged", "");
        return 0;
    }
    const char* moves = nullptr;
    if (std::strcmp(token, "startpos") == 0) {
        std::strcpy(fen, START_FEN);
        const char* rest = cursor;
        if (nextToken(&rest, token) && std::strcmp(token, "moves") == 0) moves = rest;
    } else if (std::strcmp(token, "fen") == 0) {
        while (nextToken(&cursor, token)) {
            if (std::strcmp(token, "moves") == 0) {
                moves = cursor;
                break;
            }
            size_t length = std::strlen(fen);
            if (length + std::strlen(token) + 2 > sizeof fen) {
                sayInfo("position: the FEN is too long; unchanged", "");
                return 0;
            }
            if (length > 0) fen[length++] = ' ';
            std::strcpy(fen + length, token);
        }
    } else {
        sayInfo("position needs startpos or fen FEN; unchanged: ", token);
        return 0;
    }
    // The start position's own text, so that a game from it goes to the games file as one from "new".
    if (std::strcmp(fen, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1") == 0)
        std::strcpy(fen, START_FEN);

    // Does the record already hold the game up to some point of this move list (under the same rules)?
    int continues = std::strcmp(fen, position.setupText) == 0 && position.chess960 == chess960Setups;
    int kept = 0;
    const char* move = moves;
    if (continues && moves != nullptr) {
        char text[8];
        const char* rest = moves;
        while (kept < position.gamePly && nextToken(&rest, token) &&
               std::strcmp(token, moveToText(position.gameMoves[kept], text)) == 0) {
            kept++;
            move = rest;
        }
    }
    if (!continues || kept < position.gamePly) {
        if (!setupFromFen(fen)) {
            if (setupFault != nullptr) std::printf("info string position: %s\n", setupFault);
            sayInfo("position: not a position the engine can set up; unchanged: ", fen);
            return 0;
        }
        engineMovedLast = 0;
        move = moves;
    }
    int added = 0;
    while (move != nullptr && nextToken(&move, token)) {
        Move m = 0;
        if (!parseMove(token, &m) || !pushGameMove(m)) {
            sayInfo("position: illegal move, the moves before it stand: ", token);
            break;
        }
        added++;
    }
    extendedByOne = added == 1 && engineMovedLast;
    if (added > 0) engineMovedLast = 0;
    return 1;
}

static void setPosition(const char* cursor) {
    engineMoveOnRecord = 0;
    positionRefused = !setUpPosition(cursor);
}

static void printBestMove(const SearchResult& result, int found) {
    char text[8];
    char reply[8];
    if (!found) {
        std::printf("bestmove 0000\n");
        return;
    }
    if (bookMoveChosen) std::printf("info string book move %s\n", moveToText(result.move, text));
    Move expected = result.pv[0] == result.move ? result.pv[1] : 0;
    if (expected != 0) {
        std::printf("bestmove %s ponder %s\n", moveToText(result.move, text), moveToText(expected, reply));
    } else {
        std::printf("bestmove %s\n", moveToText(result.move, text));
    }
}

static void applyGoLimits(const GoRequest& go) {
    if (go.infinite) {
        applyNoTimeLimit();
    } else if (go.moveTime >= 0) {
        applyMoveTime(go.moveTime);
    } else if (go.timeLeft >= 0) {
        applyClockLimits(go.timeLeft, go.increment, go.movesToGo);
    } else {
        applyNoTimeLimit();  // only a depth or a node count ends it
    }
}

static int handleLineDuringGo(const char* line);

// A depth or a node count this large, with no clock, makes a search no one waits for to its end: a line
// that cannot wait ends it as it would end "go infinite".
constexpr int64_t UNENDING_DEPTH = 30;
constexpr int64_t UNENDING_NODES = 10000000000;

// 1 when a search under these limits ends by itself: a clock, or a depth or node count it reaches.
static int limitsEndSearch(const GoRequest& request, int64_t depth, int64_t nodes) {
    if (request.infinite) return 0;
    return request.moveTime >= 0 || request.timeLeft >= 0 || depth <= UNENDING_DEPTH ||
           (nodes > 0 && nodes <= UNENDING_NODES);
}

// Before a search: the position the front end sent last, without the move the engine played after it.
static void restorePositionAsSent() {
    if (!engineMoveOnRecord) return;
    dropLastGameMove();
    engineMoveOnRecord = 0;
    engineMovedLast = 0;
}

// The lines that wait behind "go" are examined by its search from the first one on.
static void startLinesDuringGo() {
    startInputExamination();
    searchQueued = 0;
}

// Until "stop" (or "ponderhit" for a ponder search, or a line that cannot wait) the answer waits; the
// lines that come in the meantime are handled in order as they come.
static void waitForStop() {
    while (infiniteSearch && !stopRequested && !quitRequested) {
        const char* line = examineInputLine(1);
        if (line == nullptr) {
            quitRequested = 1;
            break;
        }
        if (handleLineDuringGo(line)) consumeExaminedLine();
    }
}

static bool isGoKeyword(const char* token) {
    if (std::strcmp(token, "infinite") == 0 || std::strcmp(token, "ponder") == 0 ||
        std::strcmp(token, "searchmoves") == 0)
        return true;
    for (const char* name : numericLimits)
        if (std::strcmp(token, name) == 0) return true;
    return false;
}

// "searchmoves m1 m2 ...": the moves up to the next keyword of "go" become the root moves of the search.
// Illegal and repeated moves are named and left out; with no legal move among them every move is searched.
static void readSearchMoves(const char** cursor) {
    char token[INPUT_LINE_SIZE];
    int given = 0;
    rootLimits.moveCount = 0;
    for (const char* rest = *cursor; nextToken(&rest, token) && !isGoKeyword(token); *cursor = rest) {
        ++given;
        Move m = 0;
        if (!parseMove(token, &m)) {
            sayInfo("go searchmoves: not a legal move here: ", token);
            continue;
        }
        bool repeated = false;
        for (int i = 0; i < rootLimits.moveCount; ++i) repeated = repeated || rootLimits.moves[i] == m;
        if (repeated) {
            sayInfo("go searchmoves: named twice, searched once: ", token);
        } else if (rootLimits.moveCount < ROOT_MOVES_LIMIT) {
            rootLimits.moves[rootLimits.moveCount++] = m;
        }
    }
    if (given == 0) {
        sayInfo("go searchmoves: no moves given; searching every move", "");
    } else if (rootLimits.moveCount == 0) {
        sayInfo("go searchmoves: no legal move given; searching every move", "");
    }
}

static void go(const char* cursor) {
    // The moves of "searchmoves" and the side whose clock counts are those of the position as sent.
    restorePositionAsSent();
    GoRequest request = {-1, 0, 0, -1, 0};
    clearRootLimits();
    int ponder = 0;
    int64_t depth = MAX_ITERATION_DEPTH;
    int64_t nodes = 0;
    int bounded = 0;  // a depth or a node count was given
    bool white = position.side == WHITE;
    char token[INPUT_LINE_SIZE];
    char argument[INPUT_LINE_SIZE];
    while (nextToken(&cursor, token)) {
        if (std::strcmp(token, "infinite") == 0) {
            request.infinite = 1;
            continue;
        }
        if (std::strcmp(token, "ponder") == 0) {
            ponder = 1;
            continue;
        }
        if (std::strcmp(token, "searchmoves") == 0) {
            readSearchMoves(&cursor);
            continue;
        }
        bool known = false;
        for (const char* name : numericLimits) known = known || std::strcmp(token, name) == 0;
        if (!known) {
            sayInfo("go: unknown limit ", token);
            continue;
        }
        int64_t value = 0;
        const char* before = cursor;
        if (!nextToken(&cursor, argument) || !parseWholeNumber(argument, &value)) {
            sayInfo("go: a number must follow ", token);
            cursor = before;
            continue;
        }
        if (std::strcmp(token, white ? "wtime" : "btime") == 0) {
            request.timeLeft = value < 0 ? 0 : value;
        } else if (std::strcmp(token, white ? "winc" : "binc") == 0) {
            request.increment = value < 0 ? 0 : value;
        } else if (std::strcmp(token, "movestogo") == 0) {
            request.movesToGo = value < 1 ? 0 : (value > 100000 ? 100000 : static_cast<int32_t>(value));
        } else if (std::strcmp(token, "movetime") == 0) {
            request.moveTime = value < 0 ? 0 : value;
        } else if (std::strcmp(token, "depth") == 0) {
            if (value < 1 || value > MAX_ITERATION_DEPTH) {
                std::printf("info string go depth takes 1 to %d; searching to %d\n", MAX_ITERATION_DEPTH,
                            value < 1 ? 1 : MAX_ITERATION_DEPTH);
            }
            depth = value < 1 ? 1 : (value > MAX_ITERATION_DEPTH ? MAX_ITERATION_DEPTH : value);
            bounded = 1;
        } else if (std::strcmp(token, "nodes") == 0) {
            nodes = value < 1 ? 1 : value;
            bounded = 1;
        } else if (std::strcmp(token, "mate") == 0) {
            if (value < 1) {
                sayInfo("go mate takes 1 or more moves; searching without it", "");
                rootLimits.mateMoves = 0;
            } else {
                rootLimits.mateMoves =
                    static_cast<int32_t>(value > MATE_MOVES_LIMIT ? MATE_MOVES_LIMIT : value);
            }
        }
    }
    // A bare "go" waits for "stop", as "go infinite" does; a depth or a node count ends it by itself, and
    // so does "mate" once it finds the mate.
    if (request.moveTime < 0 && request.timeLeft < 0 && !bounded) request.infinite = 1;
    // An analysis reports the line of a forced move too, and so do a search that waits for "stop" anyway
    // and a search of one named move; a game under a clock plays it at once.
    rootLimits.searchForcedMove =
        (analyseMode || request.infinite || rootLimits.moveCount > 0) && request.timeLeft < 0 && !ponder;

    startLinesDuringGo();
    int engineSide = position.side;
    int answering = extendedByOne;
    searching = 1;
    pondering = ponder;
    stopRequested = 0;
    infiniteSearch = request.infinite || ponder;
    endsByItself = !ponder && limitsEndSearch(request, depth, nodes);
    ponderRequest = request;
    if (ponder) {
        applyNoTimeLimit();
    } else {
        applyGoLimits(request);
    }
    depthLimit = static_cast<int32_t>(depth);
    nodeLimit = static_cast<uint64_t>(nodes);
    SearchResult result;
    int found = 0;
    if (positionRefused) {
        sayInfo("no position to search: the last position was refused", "");
    } else {
        found = searchGamePosition(&result, !request.infinite);
        if (mateLimitMet && !ponder) infiniteSearch = 0;
    }
    clearRootLimits();
    // Neither "go infinite" nor "go ponder" may answer before "stop" (or "ponderhit" for the latter).
    waitForStop();
    searching = 0;
    depthLimit = MAX_ITERATION_DEPTH;
    nodeLimit = 0;
    if (quitRequested) return;
    printBestMove(result, found);
    if (!found || pondering) {
        // A ponder search that "stop" ended was on a move the opponent did not play: forget that move.
        if (pondering && extendedByOne) {
            dropLastGameMove();
            extendedByOne = 0;
            engineMovedLast = 1;
        }
        pondering = 0;
        return;
    }
    if (playEngineMove(result, engineSide, answering)) engineMovedLast = engineMoveOnRecord = 1;
    extendedByOne = 0;
}

// Lines that change what the next search starts from: a search that would not end by itself ends at
// once for them, since a front end that sends them waits for nothing more from it.
static int cannotWait(const char* command) {
    return std::strcmp(command, "position") == 0 || std::strcmp(command, "go") == 0 ||
           std::strcmp(command, "setoption") == 0 || std::strcmp(command, "ucinewgame") == 0;
}

// Ends the running search with its answer; a ponder search's result is not kept.
static void endSearchWithAnswer() {
    stopRequested = 1;
    if (pondering) {
        abandonSearch();
    } else {
        stopSearchNow();
    }
}

// A line examined while "go" runs, in the order the front end sent it: 1 when it was acted on at once
// ("quit" wherever it stands; "isready"; "stop" and "ponderhit" unless a "go" waits before them), 0 when
// it waits in the queue for the command loop. A line that cannot wait ends a search that would not end by
// itself.
static int handleLineDuringGo(const char* line) {
    char command[INPUT_LINE_SIZE];
    const char* cursor = line;
    if (!nextToken(&cursor, command)) return 1;
    if (std::strcmp(command, "quit") == 0) {
        quitRequested = 1;
        abandonSearch();
        return 1;
    }
    if (std::strcmp(command, "isready") == 0) {
        std::printf("readyok\n");
        return 1;
    }
    if (std::strcmp(command, "debug") == 0) return 1;  // nothing more to say while searching
    if (!searchQueued && std::strcmp(command, "stop") == 0) {
        endSearchWithAnswer();
        return 1;
    }
    if (!searchQueued && std::strcmp(command, "ponderhit") == 0) {
        if (pondering) {
            pondering = 0;
            infiniteSearch = ponderRequest.infinite;
            endsByItself = limitsEndSearch(ponderRequest, depthLimit, static_cast<int64_t>(nodeLimit));
            applyGoLimits(ponderRequest);  // counted from the start of the ponder search
        }
        return 1;
    }
    if (!searchQueued && cannotWait(command) && !stopRequested && (infiniteSearch || !endsByItself))
        endSearchWithAnswer();
    if (std::strcmp(command, "go") == 0) searchQueued = 1;
    return 0;
}

static void pollUciInput() {
    const char* line = nullptr;
    while (!stopSearch && (line = examineInputLine(0)) != nullptr) {
        if (handleLineDuringGo(line)) consumeExaminedLine();
    }
    if (!stopSearch && inputEnded() && infiniteSearch) {
        quitRequested = 1;
        abandonSearch();
    }
}

// The thinking line in UCI's words: mates in moves, positive when the engine mates.
static void printUciInfo(int depth, int score, int64_t, uint64_t nodes, const uint32_t* line) {
    if (!thinkingOutput) return;
    char text[INPUT_LINE_SIZE];
    int64_t millis = elapsedMillis();
    uint64_t rate = millis > 0 ? nodes * 1000 / static_cast<uint64_t>(millis) : 0;
    int length = std::snprintf(text, sizeof text, "info depth %d", depth);
    if (thinkingLineNumber > 0)
        length += std::snprintf(text + length, sizeof text - length, " multipv %d", thinkingLineNumber);
    if (score > MATE_SCORE_BOUND) {
        length += std::snprintf(text + length, sizeof text - length, " score mate %d",
                                (MATED_SCORE + 1 - score) / 2);
    } else if (score < -MATE_SCORE_BOUND) {
        length +=
            std::snprintf(text + length, sizeof text - length, " score mate -%d", (MATED_SCORE + score) / 2);
    } else {
        length += std::snprintf(text + length, sizeof text - length, " score cp %d", score);
    }
    length += std::snprintf(text + length, sizeof text - length,
                            " nodes %" PRIu64 " nps %" PRIu64 " time %" PRId64 " pv", nodes, rate, millis);
    for (int i = 0; line[i] != 0 && length < static_cast<int>(sizeof text) - 8; ++i) {
        char moveText[8];
        length += std::snprintf(text + length, sizeof text - length, " %s", moveToText(line[i], moveText));
    }
    std::printf("%s\n", text);
}

int handleUciLine(char* line) {
    char command[INPUT_LINE_SIZE];
    const char* cursor = line;
    if (!nextToken(&cursor, command)) return 1;
    if (std::strcmp(command, "quit") == 0) return 0;
    if (std::strcmp(command, "uci") == 0) {
        printIdentity();
    } else if (std::strcmp(command, "isready") == 0) {
        std::printf("readyok\n");
    } else if (std::strcmp(command, "ucinewgame") == 0) {
        startNewGame();
    } else if (std::strcmp(command, "position") == 0) {
        setPosition(cursor);
    } else if (std::strcmp(command, "go") == 0) {
        go(cursor);
        if (quitRequested) return 0;
    } else if (std::strcmp(command, "setoption") == 0) {
        setOption(cursor);
    } else if (std::strcmp(command, "stop") == 0 || std::strcmp(command, "ponderhit") == 0 ||
               std::strcmp(command, "debug") == 0 || std::strcmp(command, "register") == 0) {
        // Nothing runs that they could change.
    } else {
        sayInfo("unknown command: ", command);
    }
    return 1;
}

void runUci() {
    searchHook = pollUciInput;
    thinkingPrinter = printUciInfo;
    bookNotePrinter = printUciNote;
    resignationLines = 0;
    setInputLineSize(LONG_LINE_SIZE);
    std::strcpy(commandLine, "uci");
    if (!handleUciLine(commandLine)) return;
    while (readInputLine(commandLine)) {
        if (!handleUciLine(commandLine)) return;
    }
}
