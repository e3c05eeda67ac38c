#include "driver/xboard.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "book/game_record.h"
#include "driver/engine.h"
#include "driver/input.h"
#include "driver/options.h"
#include "driver/time_control.h"
#include "eval/evaluate.h"
#include "eval/pst.h"
#include "movegen/legal.h"
#include "position/move_text.h"
#include "position/position.h"
#include "position/setup.h"
#include "search/alphabeta.h"
#include "search/clock.h"
#include "search/root.h"
#include "search/tt.h"

int32_t protocolVersion = 0;

constexpr int32_t PROTOCOL_2 = 2;
// Every protocol-2 feature the engine has; the options and done=1 follow. colors=0: "white" and "black" would
// only change the time divisor; reuse=0: one game per process keeps the learn file and the games file whole.
constexpr char FEATURES_2[] =
    "feature ping=1 setboard=1 playother=1 san=0 usermove=1 time=1 draw=0 sigint=0 sigterm=0 reuse=0 "
    "analyze=1 myname=\"%s %s\" variants=\"normal,fischerandom\" colors=0 ics=0 name=0 pause=0 nps=0 debug=1 "
    "memory=1 smp=0 exclude=1 highlight=0\n";
constexpr char FEATURES_1[] = "feature time=1 colors=1 done=1\n";

constexpr const char* testPositions[4] = {
    "r4rk1/4Rp2/6p1/1p1p1bNp/p1qP3P/2P1Q3/P4PP1/4R1K1 b - - 0 0",
    "r1bq1r1k/ppp2pp1/2nbp2p/6NQ/3P4/2PB4/P1P2PPP/R1B2RK1 b - - 0 12",
    "2r2b1r/p1qk1ppp/2p1pn2/1B6/Pp6/4PP2/1PQB1P1P/2R2RK1 w - - 0 16 ",
    "r5k1/7p/1Rp2rp1/2Pp4/P2Qp3/4PqP1/3R1P1P/6K1 w - - 0 38",
};

// Commands a protocol-2 front end sends that change nothing here. Bare moves are read whether usermove
// was accepted or rejected, so a rejected feature needs nothing of its own.
constexpr const char* acceptedCommands[] = {"computer", "name",  "rating",  "ics",      "random",
                                            "draw",     "cores", "egtpath", "accepted", "rejected",
                                            "hint",     "bk",    "result",  "xboard"};

struct SavedLimits {
    int32_t budget;
    int32_t extension;
    int64_t limit;
    int32_t fine;
};

static int32_t ponderEnabled = 0;  // "hard"
static int32_t analyzing = 0;
static int32_t analysisFresh = 0;  // the analysed position has not been searched to the end yet
static int32_t pondering = 0;      // the search thinks on the reply the engine expects
static int32_t ponderHit = 0;      // the opponent played the expected reply
static char expectedReply[8];
static int32_t ponderClockSeen = 0;        // a "time" came while pondering; applied at a hit
static char ponderClock[INPUT_LINE_SIZE];  // its number, empty when it had none
static SavedLimits limitsBeforePonder;     // the engine's own clock, set aside while pondering
// The seconds of the last protocol-2 "st": a set-up would bring back the default clock, but in protocol 2
// the front end sets the time control once per game, before it sets up the position.
static char secondsPerMove[INPUT_LINE_SIZE];

// A session that opened with "xboard" is a front end's, whether or not it sends "protover": the front ends
// that never send it (GNOME Chess, Knights) still send protocol-2 commands such as "sd" and "level".
static int32_t frontEndSession = 0;
// What the lines examined during a search left in the queue: a line that starts a search of its own
// makes a "?" behind it belong to that search.
static int32_t linesKept = 0;
static int32_t searchQueued = 0;
// The engine's own search was cut short by a command that makes its move pointless ("force", "new", ...).
static int32_t thinkingInterrupted = 0;
static int32_t quitRequested = 0;  // "quit" came during a search: the process ends without its move

static int32_t protoverSeen = 0;

static int protocol2() { return protocolVersion >= PROTOCOL_2 || (frontEndSession && !protoverSeen); }

void resetXboard() {
    protocolVersion = 0;
    frontEndSession = protoverSeen = linesKept = searchQueued = thinkingInterrupted = quitRequested = 0;
    ponderEnabled = analyzing = analysisFresh = pondering = ponderHit = 0;
    secondsPerMove[0] = '\0';
    thinkingProtocol2Form = 0;
    thinkingOutput = 1;
    depthLimit = MAX_ITERATION_DEPTH;
    resetClocks();
    setChess960Setups(0);
    setCastlingAsWords(0);
}

// Only blanks and newlines part tokens: a carriage return stays part of the command.
constexpr char SEPARATORS[] = " \n";

static int nextToken(const char** cursor, char* token) { return nextToken(cursor, token, SEPARATORS); }

static void printError(const char* text) { std::fprintf(stderr, "#error: %s\n", text); }

// The token names two squares or a castling word: a move, legal or not, rather than a command.
static bool looksLikeMove(const char* token) {
    if (std::strcmp(token, "o-o") == 0 || std::strcmp(token, "o-o-o") == 0) return true;
    if (chess960Setups && (std::strcmp(token, "O-O") == 0 || std::strcmp(token, "O-O-O") == 0)) return true;
    size_t length = std::strlen(token);
    return length >= 4 && length <= 5 && squareFromName(token) >= 0 && squareFromName(token + 2) >= 0;
}

// The move line alone; a mating move is followed by the result, which front ends score as the game's end.
static void printMoveLine(const SearchResult& result, int engineSide) {
    char text[8];
    std::printf("move %s\n", moveToText(result.move, text));
    if (result.score == MATE_AT_ONCE)
        std::printf(engineSide == WHITE ? "1-0 {White mates}\n" : "0-1 {Black mates}\n");
}

static SavedLimits saveLimits() { return {timeBudget, budgetExtension, clockLimit, fineClock}; }

static void restoreLimits(const SavedLimits& saved) {
    timeBudget = saved.budget;
    budgetExtension = saved.extension;
    clockLimit = saved.limit;
    fineClock = saved.fine;
}

// The root moves "exclude" and "include" left to search, kept for the position they were given in: any
// other position (a move, a set-up, an undo) searches every move again.
struct RootMoveSet {
    int32_t active;  // 0: every legal move
    int32_t count;
    Move moves[ROOT_MOVES_LIMIT];
    HashKey key;
    int32_t side;
    int32_t gamePly;
};
static RootMoveSet rootMoveSet;

static void forgetRootMoveSet() { rootMoveSet.active = 0; }

static bool rootMoveSetIsCurrent() {
    return rootMoveSet.active && rootMoveSet.key == position.key && rootMoveSet.side == position.side &&
           rootMoveSet.gamePly == position.gamePly;
}

// "exclude MOVE", "include MOVE", "exclude all", "include all".
static void changeRootMoveSet(const char* command, const char* argument) {
    bool exclude = command[0] == 'e';
    if (argument == nullptr) {
        std::printf("# %s needs a move or all\n", command);
        return;
    }
    if (std::strcmp(argument, "all") == 0) {
        rootMoveSet.active = exclude;
        rootMoveSet.count = 0;
    } else {
        Move m = 0;
        if (!parseMove(argument, &m)) {
            std::printf("# %s: not a legal move here: %s\n", command, argument);
            return;
        }
        if (!rootMoveSetIsCurrent()) {
            if (!exclude) return;  // every move is searched already
            rootMoveSet.count = 0;
            generateLegalMoves();
            for (int i = moveStart[0]; i < moveStart[1]; ++i)
                rootMoveSet.moves[rootMoveSet.count++] = moveList[i];
        }
        int at = 0;
        while (at < rootMoveSet.count && rootMoveSet.moves[at] != m) ++at;
        if (exclude && at < rootMoveSet.count) {
            rootMoveSet.moves[at] = rootMoveSet.moves[--rootMoveSet.count];
        } else if (!exclude && at == rootMoveSet.count) {
            rootMoveSet.moves[rootMoveSet.count++] = m;
        }
        rootMoveSet.active = 1;
    }
    rootMoveSet.key = position.key;
    rootMoveSet.side = position.side;
    rootMoveSet.gamePly = position.gamePly;
    if (analyzing) analysisFresh = 1;
}

// The root moves of the next search of the game position. With every move excluded the engine says so
// and searches them all: a side that cannot move would lose on time, and an analysis would show nothing.
static void applyRootMoveSet() {
    clearRootLimits();
    if (!rootMoveSetIsCurrent()) return;
    if (rootMoveSet.count == 0) {
        std::printf("# every move is excluded; searching them all\n");
        return;
    }
    rootLimits.moveCount = rootMoveSet.count;
    for (int i = 0; i < rootMoveSet.count; ++i) rootLimits.moves[i] = rootMoveSet.moves[i];
}

static void ponderAfter(const SearchResult& played);

// The lines waiting behind the command that starts a search are examined by it from the first one on.
static void startLinesDuringSearch() {
    startInputExamination();
    linesKept = searchQueued = 0;
}

// Thinks and plays the engine's move; answersOpponent is 0 for "go", which reports a failure.
static void thinkAndPlay(int answersOpponent) {
    int engineSide = position.side;
    prepareMoveLimits(protocol2());
    SearchResult result;
    applyRootMoveSet();
    startLinesDuringSearch();
    thinkingInterrupted = 0;
    int found = searchGamePosition(&result, 1);
    clearRootLimits();
    if (thinkingInterrupted || quitRequested) return;
    if (!found) {
        if (!answersOpponent) printError("go");
        return;
    }
    // A full game record cannot hold the move, but the front end still gets it: silence loses on time.
    playEngineMove(result, engineSide, answersOpponent);
    printMoveLine(result, engineSide);
    if (!answersOpponent) forceMode = 0;
    ponderAfter(result);
}

// The opponent's move: 0 when the game record is full and the move was not played.
static int answerOpponentMove(Move m) {
    if (!pushGameMove(m)) return 0;
    if (isRepetition()) std::printf("# ---> repetition found    \n");
    if (analyzing) analysisFresh = 1;
    if (forceMode || analyzing) return 1;
    thinkAndPlay(1);
    return 1;
}

// Protocol 2's "usermove" and its bare moves: an illegal one is answered in the protocol's own words.
static void answerUserMove(const char* token) {
    Move m = 0;
    if (parseMove(token, &m) && answerOpponentMove(m)) return;
    std::printf("Illegal move: %s\n", token);
}

static void setUpTestPosition(const char* cursor) {
    char token[INPUT_LINE_SIZE];
    int n = nextToken(&cursor, token) ? parseDecimal(token) : 0;
    const char* fen = n >= 1 && n <= 4 ? testPositions[n - 1] : "";
    if (!setupFromFen(fen)) std::fprintf(stderr, "#error\n");
}

// The FEN is the rest of the line after the blank that follows the command word.
static void setUpBoard(const char* cursor) {
    if (*cursor != ' ' || !setupFromFen(cursor + 1)) {
        if (protocol2() && setupFault != nullptr) std::printf("# setboard: %s\n", setupFault);
        printError("setboard");
    }
}

// The options a user may set, in the form of xboard's Engine Settings dialog; those xboard has commands
// of its own for ("memory", "hard") are left out.
static void announceOptions() {
    for (int i = 0; i < engineOptionCount(); ++i) {
        const EngineOption& option = engineOption(i);
        if (option.uciOnly) continue;
        switch (option.kind) {
            case OPTION_CHECK:
                std::printf("feature option=\"%s -check %d\"\n", option.name, option.defaultValue);
                break;
            case OPTION_SPIN:
                std::printf("feature option=\"%s -spin %d %d %d\"\n", option.name, option.defaultValue,
                            option.minValue, option.maxValue);
                break;
            case OPTION_STRING:
                std::printf("feature option=\"%s -string %s\"\n", option.name, option.defaultText);
                break;
            case OPTION_FILE:
                std::printf("feature option=\"%s -file %s\"\n", option.name, option.defaultText);
                break;
            default:
                std::printf("feature option=\"%s -button\"\n", option.name);
                break;
        }
    }
}

static void printComment(const char* text, const char* detail) { std::printf("# %s%s\n", text, detail); }

// "option NAME=VALUE", or "option NAME" for a button; a check takes 0 or 1.
static void setOption(const char* cursor) {
    while (*cursor == ' ') cursor++;
    char name[INPUT_LINE_SIZE];
    std::snprintf(name, sizeof name, "%s", cursor);
    char* equals = std::strchr(name, '=');
    const char* value = "";
    if (equals != nullptr) {
        *equals = '\0';
        value = equals + 1;
    }
    const EngineOption* option = name[0] != '\0' ? findEngineOption(name) : nullptr;
    if (option == nullptr || option->uciOnly) {
        printComment("option: no such option: ", name[0] != '\0' ? name : "(none)");
        return;
    }
    if (option->kind == OPTION_CHECK) {
        if (std::strcmp(value, "0") != 0 && std::strcmp(value, "1") != 0) {
            std::printf("# option: %s needs the value 0 or 1; unchanged\n", option->name);
            return;
        }
        value = value[0] == '1' ? "true" : "false";
    }
    char message[INPUT_LINE_SIZE];
    if (!setEngineOption(*option, value, message, sizeof message)) {
        printComment("option: ", message);
    } else if (message[0] != '\0') {
        printComment("", message);  // a note of what was taken (the book a path opened)
    }
}

// "memory N": the transposition tables take N megabytes, as UCI's "Hash" sizes them.
static void setMemory(const char* argument) {
    int64_t megabytes = 0;
    if (argument == nullptr || !parseWholeNumber(argument, &megabytes) || megabytes < 1 ||
        megabytes > TT_MAX_MEGABYTES) {
        std::printf("# memory needs a value from 1 to %d (megabytes); unchanged\n", TT_MAX_MEGABYTES);
    } else if (!resizeTranspositionTables(static_cast<int>(megabytes))) {
        printComment("memory: not enough memory for that size; unchanged", "");
    }
}

static void printStat01() {
    int total = moveStart[1] - moveStart[0];
    char text[8];
    std::printf("stat01: %" PRId64 " %" PRIu64 " %d %d %d %s\n", elapsedMillis() / 10, nodeCount, rootDepth,
                total - rootMoveNumber, total,
                rootMoveSearched != 0 ? moveToText(rootMoveSearched, text) : "");
}

// Protocol-2 commands; 0 when the command is none of them.
static void keepSecondsPerMove();

// "variant NAME", which comes after "new": fischerandom plays Chess960 from the start position until the
// front end's "setboard" brings the game's own, with castling written O-O and O-O-O; normal is chess.
static int setVariant(const char* name) {
    const int chess960 = std::strcmp(name, "fischerandom") == 0;
    if (!chess960 && std::strcmp(name, "normal") != 0) {
        std::printf("Error (unsupported variant): %s\n", name);
        return 0;
    }
    setChess960Setups(chess960);
    setCastlingAsWords(chess960);
    setupStartPosition();
    keepSecondsPerMove();
    if (analyzing) analysisFresh = 1;
    return 1;
}

static int handleProtocol2Command(const char* command, const char* line, const char* cursor) {
    char argument[INPUT_LINE_SIZE];
    const char* rest = cursor;
    int hasArgument = nextToken(&rest, argument);
    int64_t value = 0;
    if (std::strcmp(command, "ping") == 0) {
        if (hasArgument && parseWholeNumber(argument, &value)) {
            std::printf("pong %s\n", argument);
        } else {
            printError(line);
        }
    } else if (std::strcmp(command, "level") == 0) {
        if (!applyLevel(cursor)) printError(line);
    } else if (std::strcmp(command, "otim") == 0) {
        if (hasArgument && parseWholeNumber(argument, &value)) {
            opponentClockMillis = value < 0 ? 0 : value * 10;
        } else {
            printError(line);
        }
    } else if (std::strcmp(command, "sd") == 0) {
        if (hasArgument && parseWholeNumber(argument, &value) && value >= 1) {
            depthLimit = value > MAX_ITERATION_DEPTH ? MAX_ITERATION_DEPTH : static_cast<int32_t>(value);
        } else {
            printError(line);
        }
    } else if (std::strcmp(command, "?") == 0) {
        // Move now: only a running search has anything to cut short.
    } else if (std::strcmp(command, "post") == 0) {
        thinkingOutput = 1;
    } else if (std::strcmp(command, "nopost") == 0) {
        thinkingOutput = 0;
    } else if (std::strcmp(command, "hard") == 0) {
        ponderEnabled = 1;
    } else if (std::strcmp(command, "easy") == 0) {
        ponderEnabled = 0;
    } else if (std::strcmp(command, "remove") == 0) {
        forgetRootMoveSet();
        undoGameMove();
        undoGameMove();
        if (analyzing) analysisFresh = 1;
    } else if (std::strcmp(command, "variant") == 0) {
        if (!setVariant(hasArgument ? argument : "")) printError(line);
    } else if (std::strcmp(command, "playother") == 0) {
        forceMode = 0;
    } else if (std::strcmp(command, "usermove") == 0) {
        if (hasArgument) {
            answerUserMove(argument);
        } else {
            printError(line);
        }
    } else if (std::strcmp(command, "option") == 0) {
        setOption(cursor);
    } else if (std::strcmp(command, "memory") == 0) {
        setMemory(hasArgument ? argument : nullptr);
    } else if (std::strcmp(command, "exclude") == 0 || std::strcmp(command, "include") == 0) {
        changeRootMoveSet(command, hasArgument ? argument : nullptr);
    } else if (std::strcmp(command, "analyze") == 0) {
        analyzing = 1;
        analysisFresh = 1;
    } else if (std::strcmp(command, "exit") == 0) {
        if (analyzing) {
            analyzing = 0;
        } else {
            printError(line);
        }
    } else if (std::strcmp(command, ".") == 0) {
        if (analyzing) {
            printStat01();
        } else {
            printError(line);
        }
    } else {
        for (const char* accepted : acceptedCommands)
            if (std::strcmp(command, accepted) == 0) return 1;
        return 0;
    }
    return 1;
}

// "time": under a protocol-2 "st" the clock is sent for information only, and the seconds per move stay.
static void applyClock(const char* number) {
    if (protocol2() && secondsPerMove[0] != '\0') {
        int32_t centiseconds = number != nullptr ? parseDecimal(number) : 0;
        engineClockMillis = centiseconds < 0 ? 0 : static_cast<int64_t>(centiseconds) * 10;
    } else {
        applyRemainingTime(number);
    }
}

// A set-up brings back the default clock; a protocol-2 "st" outlives it.
static void keepSecondsPerMove() {
    if (protocol2() && secondsPerMove[0] != '\0') applySecondsPerMove(secondsPerMove, 1);
}

int handleCommandLine(char* line) {
    size_t length = std::strlen(line);
    if (length > 0 && line[length - 1] == '\n') line[length - 1] = '\0';
    char command[INPUT_LINE_SIZE];
    char argument[INPUT_LINE_SIZE];
    const char* cursor = line;
    if (!nextToken(&cursor, command)) return 1;
    const char* rest = cursor;
    const char* number = nextToken(&rest, argument) ? argument : nullptr;

    if (std::strcmp(command, "quit") == 0) return 0;
    if (std::strcmp(command, "white") == 0) return 1;
    if (std::strcmp(command, "black") == 0) {
        blackSeen = 1;
    } else if (std::strcmp(command, "st") == 0) {
        applySecondsPerMove(number, protocol2());
        if (protocol2())
            std::snprintf(secondsPerMove, sizeof secondsPerMove, "%s", number != nullptr ? number : "");
    } else if (std::strcmp(command, "time") == 0) {
        applyClock(number);
    } else if (std::strcmp(command, "score") == 0) {
        buildPieceSquareTables();
        std::printf("# %d\n", evaluate(-ROOT_WINDOW, ROOT_WINDOW));
    } else if (std::strcmp(command, "force") == 0) {
        forceMode = 1;
    } else if (std::strcmp(command, "undo") == 0) {
        forgetRootMoveSet();
        undoGameMove();
        if (analyzing) analysisFresh = 1;
    } else if (std::strcmp(command, "redo") == 0) {
        redoGameMove();
    } else if (std::strcmp(command, "new") == 0) {
        forgetRootMoveSet();
        // A new game is standard chess until "variant" says otherwise.
        setChess960Setups(0);
        setCastlingAsWords(0);
        setupStartPosition();
        if (protocol2()) {
            // Protocol 2: a new game leaves force mode and drops the depth limit.
            forceMode = 0;
            depthLimit = MAX_ITERATION_DEPTH;
            engineClockMillis = opponentClockMillis = -1;
            keepSecondsPerMove();
        }
        if (analyzing) analysisFresh = 1;
    } else if (std::strcmp(command, "protover") == 0) {
        protocolVersion = number != nullptr ? parseDecimal(number) : 0;
        protoverSeen = 1;
        if (protocol2()) {
            std::printf(FEATURES_2, ENGINE_NAME, TAVRIK_VERSION);
            announceOptions();
            std::printf("feature done=1\n");
            thinkingProtocol2Form = 1;  // protocol-2 front ends read the fourth column as the node count
        } else {
            std::printf(FEATURES_1);
        }
    } else if (std::strcmp(command, "deb") == 0) {
        forgetRootMoveSet();
        setUpTestPosition(cursor);
        keepSecondsPerMove();
        if (analyzing) analysisFresh = 1;
    } else if (std::strcmp(command, "setboard") == 0) {
        forgetRootMoveSet();
        setUpBoard(cursor);
        keepSecondsPerMove();
        if (analyzing) analysisFresh = 1;
    } else if (protocol2() && handleProtocol2Command(command, line, cursor)) {
        if (std::strcmp(command, "level") == 0) secondsPerMove[0] = '\0';
        return 1;
    } else {
        Move m = 0;
        if (parseMove(command, &m) && answerOpponentMove(m)) return 1;
        if (std::strcmp(command, "go") == 0) {
            if (!analyzing) thinkAndPlay(0);
        } else if (protocol2() && looksLikeMove(command)) {
            std::printf("Illegal move: %s\n", command);
        } else {
            printError(command);
        }
    }
    return 1;
}

// The first token of a line, for the decisions of a running search.
static void firstToken(const char* line, char* token) {
    const char* cursor = line;
    if (!nextToken(&cursor, token)) token[0] = '\0';
}

// A line that changes nothing a running search depends on, handled at once in analysis and pondering.
static int handleHarmlessLine(char* line, const char* command) {
    if (std::strcmp(command, "ping") == 0 || std::strcmp(command, "post") == 0 ||
        std::strcmp(command, "nopost") == 0 || std::strcmp(command, "otim") == 0 ||
        std::strcmp(command, "hard") == 0 || std::strcmp(command, "accepted") == 0 ||
        std::strcmp(command, "computer") == 0 || std::strcmp(command, "name") == 0 ||
        std::strcmp(command, "rating") == 0) {
        handleCommandLine(line);
        return 1;
    }
    return 0;
}

// Commands after which the move the engine thinks about has no use: the game it was for is left, changed
// or over, so the search ends without a move and the command is then handled.
static int interruptsThinking(const char* command) {
    constexpr const char* interrupting[] = {"force", "new", "setboard", "undo", "remove", "result"};
    for (const char* name : interrupting)
        if (std::strcmp(command, name) == 0) return 1;
    return 0;
}

// A line that starts a search of its own once it is handled.
static int startsSearch(const char* command) {
    if (std::strcmp(command, "go") == 0 || std::strcmp(command, "usermove") == 0 ||
        std::strcmp(command, "analyze") == 0 || std::strcmp(command, "playother") == 0)
        return 1;
    return looksLikeMove(command);
}

// While the engine thinks on its own move "?" moves now and the interrupting commands end the search
// without a move; everything else waits for the move (a "ping" is answered after it, as it must be).
static int handleLineWhileThinking(char* line, const char* command) {
    if (protocol2() && !searchQueued && std::strcmp(command, "?") == 0 &&
        line[std::strspn(line, "? ")] == '\0') {
        stopSearchNow();
        return 1;
    }
    if (!searchQueued && !thinkingInterrupted && interruptsThinking(command)) {
        thinkingInterrupted = 1;
        abandonSearch();
    }
    return 0;
}

// Analysis shows progress on "."; every other line that is not harmless ends this search and is handled
// before the analysis starts again (on the position it leaves, or not at all after "exit").
static int handleLineWhileAnalysing(char* line, const char* command) {
    if (std::strcmp(command, ".") == 0) {
        printStat01();
        return 1;
    }
    if (!linesKept && handleHarmlessLine(line, command)) return 1;
    if (!searchAbandoned) {
        abandonSearch();
        analysisFresh = 1;
    }
    return 0;
}

// After a hit the clock of the engine's move applies, counted from the start of the ponder search.
static void startOwnSearchAfterHit() {
    restoreLimits(limitsBeforePonder);
    if (ponderClockSeen) applyClock(ponderClock[0] != '\0' ? ponderClock : nullptr);
    prepareMoveLimits(protocol2());
}

// Pondering: the expected reply turns the search into the engine's own; any other move or command ends it.
static int handleLineWhilePondering(char* line, const char* command) {
    char token[INPUT_LINE_SIZE];
    const char* move = command;
    if (std::strcmp(command, "usermove") == 0) {
        const char* cursor = line;
        nextToken(&cursor, token);
        move = nextToken(&cursor, token) ? token : "";
    }
    if (!linesKept && std::strcmp(move, expectedReply) == 0) {
        ponderHit = 1;
        pondering = 0;
        startOwnSearchAfterHit();
        return 1;
    }
    if (!linesKept && std::strcmp(command, "time") == 0) {
        const char* cursor = line;
        nextToken(&cursor, ponderClock);  // the command word
        if (!nextToken(&cursor, ponderClock)) ponderClock[0] = '\0';
        ponderClockSeen = 1;
        return 1;
    }
    if (!linesKept && handleHarmlessLine(line, command)) return 1;
    abandonSearch();
    return 0;
}

// A line examined during a search, in the order the front end sent it: 1 when it was acted on at once,
// 0 when it waits in the queue for the command loop. "quit" ends the search and the process wherever it
// stands.
static int handleLineDuringSearch(const char* text) {
    char line[INPUT_LINE_SIZE];
    std::snprintf(line, sizeof line, "%s", text);
    char command[INPUT_LINE_SIZE];
    firstToken(line, command);
    if (command[0] == '\0') return 1;
    // The original subset handles every command after the search, as a person at a terminal expects.
    if (!protocol2() && !pondering && !analyzing) {
        linesKept = 1;
        return 0;
    }
    if (std::strcmp(command, "quit") == 0) {
        quitRequested = 1;
        pondering = 0;
        abandonSearch();
        return 1;
    }
    int done;
    if (pondering) {
        done = handleLineWhilePondering(line, command);
    } else if (analyzing) {
        done = handleLineWhileAnalysing(line, command);
    } else {
        done = handleLineWhileThinking(line, command);
    }
    if (!done) {
        linesKept = 1;
        if (startsSearch(command)) searchQueued = 1;
    }
    return done;
}

static void pollInput() {
    const char* line = nullptr;
    while (!stopSearch && (line = examineInputLine(0)) != nullptr) {
        if (handleLineDuringSearch(line)) consumeExaminedLine();
    }
    // With the input gone nothing can end an analysis or a ponder search any more.
    if (!stopSearch && inputEnded() && (pondering || analyzing)) abandonSearch();
}

// Thinks on the reply the engine expects while the opponent thinks, as long as pondering is on and the
// expected reply comes; a hit goes on as the search of the engine's next move.
static void ponderAfter(const SearchResult& played) {
    SearchResult result = played;
    while (ponderEnabled && protocol2() && searchHook != nullptr && !forceMode && !inputQueued()) {
        Move expected = result.pv[0] == result.move ? result.pv[1] : 0;
        Move legal = 0;
        char text[8];
        if (expected == 0 || !parseMove(moveToText(expected, text), &legal) || legal != expected) return;
        if (!pushGameMove(expected)) return;
        std::strcpy(expectedReply, text);
        // The ponder search's lines leave the expected reply out; front ends take it from this line.
        if (thinkingOutput) std::printf("Hint: %s\n", text);
        ponderClockSeen = 0;
        pondering = 1;
        ponderHit = 0;
        limitsBeforePonder = saveLimits();
        applyNoTimeLimit();
        int engineSide = position.side;
        startLinesDuringSearch();
        int found = searchGamePosition(&result, 1);
        // A ponder search that ended by itself (a mate found, a single reply) waits for the opponent.
        while (pondering && !searchAbandoned) {
            const char* line = examineInputLine(1);
            if (line == nullptr) {
                abandonSearch();
                break;
            }
            if (handleLineDuringSearch(line)) consumeExaminedLine();
        }
        if (quitRequested) return;
        if (!ponderHit) {
            pondering = 0;
            restoreLimits(limitsBeforePonder);
            dropLastGameMove();
            return;
        }
        if (isRepetition()) std::printf("# ---> repetition found    \n");
        if (!found) return;
        playEngineMove(result, engineSide, 1);
        printMoveLine(result, engineSide);
    }
}

static void analyse() {
    analysisFresh = 0;
    SavedLimits saved = saveLimits();
    applyNoTimeLimit();
    SearchResult result;
    applyRootMoveSet();
    rootLimits.searchForcedMove = 1;  // an analysis shows the line of a forced move too
    startLinesDuringSearch();
    searchGamePosition(&result, 0);
    clearRootLimits();
    restoreLimits(saved);
}

void runXboard(char* firstLine) {
    searchHook = pollInput;
    if (std::strcmp(firstLine, "xboard") == 0) {
        frontEndSession = 1;
        thinkingOutput = 0;  // until "post", as the protocol has it for every version
        thinkingProtocol2Form = 1;
    }
    if (!handleCommandLine(firstLine)) return;
    char line[INPUT_LINE_SIZE];
    for (;;) {
        if (quitRequested) return;
        if (analyzing && analysisFresh && !inputQueued()) {
            analyse();
            continue;
        }
        if (!readInputLine(line)) return;
        if (!handleCommandLine(line)) return;
    }
}
