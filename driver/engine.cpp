#include "driver/engine.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "book/book_file.h"
#include "book/data_file.h"
#include "book/learn_file.h"
#include "book/store.h"
#include "driver/game_record.h"
#include "driver/games_file.h"
#include "driver/move_text.h"
#include "driver/resign.h"
#include "driver/time_control.h"
#include "eval/evaluate.h"
#include "eval/pst.h"
#include "position/position.h"
#include "position/setup.h"
#include "position/tables.h"
#include "search/clock.h"
#include "search/root.h"

char gamesFileName[FILE_NAME_SIZE];
char bookFileName[FILE_NAME_SIZE];
char learnFileName[FILE_NAME_SIZE];
char logFileName[FILE_NAME_SIZE];
int32_t otherInstance = 0;
int32_t forceMode = 0;

constexpr int INPUT_LINE_SIZE = 1024;  // one read takes at most 1023 characters
// An abstract socket name: the kernel drops it when the process ends, however it ends, and no file in a
// shared directory can be left behind or faked.
constexpr char INSTANCE_NAME[] = "tavrik-dummy";
constexpr char MATE_SUFFIX[] = "# \ncomputer mated";
constexpr char SECOND_INSTANCE_LOG[] = "error write learn---> 2 prog. run \n";

constexpr const char* testPositions[4] = {
    "r4rk1/4Rp2/6p1/1p1p1bNp/p1qP3P/2P1Q3/P4PP1/4R1K1 b - - 0 0",
    "r1bq1r1k/ppp2pp1/2nbp2p/6NQ/3P4/2PB4/P1P2PPP/R1B2RK1 b - - 0 12",
    "2r2b1r/p1qk1ppp/2p1pn2/1B6/Pp6/4PP2/1PQB1P1P/2R2RK1 w - - 0 16 ",
    "r5k1/7p/1Rp2rp1/2Pp4/P2Qp3/4PqP1/3R1P1P/6K1 w - - 0 38",
};

struct BannerLine {
    const char* key;
    const char* value;
};
constexpr BannerLine bannerLines[6] = {
    {"name", ENGINE_NAME},
    {"version", TAVRIK_VERSION},
    {"author", "the tavrik authors"},
    {"site", "none"},
    {"mail", "none"},
    {"data", "tavrik.boo tavrik.lrn"},
};

static char programDir[FILE_NAME_SIZE];
static int instanceSocket = -1;  // held open until exit: it is the mark other instances see
static int nullInput = -1;       // put in place of standard input when termination is requested
static int storeIsWhole = 1;     // 0 when a termination request cut the book short

int deriveProgramDir(const char* invocationPath, char* dir, size_t size) {
    dir[0] = '\0';
    if (invocationPath == nullptr) return 1;
    const char* cut = std::strrchr(invocationPath, '\\');
    if (cut == nullptr) cut = std::strrchr(invocationPath, '/');
    size_t length = cut == nullptr ? 0 : static_cast<size_t>(cut - invocationPath) + 1;
    if (length >= size) return 0;
    std::memcpy(dir, invocationPath, length);
    dir[length] = '\0';
    return 1;
}

// A name that does not fit stays empty rather than cut: a cut path could name an unrelated file.
static void buildFileName(char* name, const char* format, int dirFits) {
    name[0] = '\0';
    if (!dirFits) return;
    int length = std::snprintf(name, FILE_NAME_SIZE, format, programDir, ENGINE_NAME);
    if (length < 0 || length >= FILE_NAME_SIZE) name[0] = '\0';
}

// The directory of the running executable, up to and including its last slash. 0 (dir empty) when the
// system does not tell the path or it does not fit into size bytes: then no data file is opened, as for
// an invocation path too long for the names.
static int deriveExecutableDir(char* dir, size_t size) {
    dir[0] = '\0';
    char path[FILE_NAME_SIZE];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof path) return 0;  // the full size may be cut
    path[length] = '\0';
    const char* cut = std::strrchr(path, '/');
    if (cut == nullptr) return 0;
    size_t dirLength = static_cast<size_t>(cut - path) + 1;
    if (dirLength >= size) return 0;
    std::memcpy(dir, path, dirLength);
    dir[dirLength] = '\0';
    return 1;
}

// 0 for a bare program name, as a start through PATH gives it: then the files are beside the executable,
// not in whatever directory the engine happens to be started from.
static int invocationHasDir(const char* invocationPath) {
    return invocationPath != nullptr && std::strpbrk(invocationPath, "/\\") != nullptr;
}

void buildFileNames(const char* invocationPath) {
    int dirFits = invocationHasDir(invocationPath)
                      ? deriveProgramDir(invocationPath, programDir, sizeof programDir)
                      : deriveExecutableDir(programDir, sizeof programDir);
    buildFileName(gamesFileName, "%s%s_games.pgn", dirFits);
    buildFileName(bookFileName, "%s%s.boo", dirFits);
    buildFileName(learnFileName, "%s%s.lrn", dirFits);
    buildFileName(logFileName, "%s%s.log", dirFits);
}

void appendLogLine(const char* line) {
    if (logFileName[0] == '\0') return;
    std::FILE* file = openDataFileToAppend(logFileName);
    if (file == nullptr) return;
    std::fputs(line, file);
    std::fclose(file);
}

// 1 when another engine holds the instance mark; otherwise this process takes the mark and keeps it.
static int anotherInstanceRuns() {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return 0;
    sockaddr_un address;
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, INSTANCE_NAME, sizeof INSTANCE_NAME - 1);
    socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + sizeof INSTANCE_NAME);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0) {
        instanceSocket = fd;
        return 0;
    }
    int busy = errno == EADDRINUSE;
    close(fd);
    return busy;
}

// Stops the search at its next clock test and makes every further read of standard input see its end, so
// the exit steps run once, whether the signal came during a read, a search or between the two.
static void onTerminationSignal(int) {
    int savedErrno = errno;
    terminationRequested = 1;
    if (nullInput >= 0) dup2(nullInput, STDIN_FILENO);
    errno = savedErrno;
}

// Front ends send SIGINT before moves and SIGTERM with "quit"; the handler is installed without
// SA_RESTART so that a blocked read returns at once.
static void installSignalHandlers() {
    nullInput = open("/dev/null", O_RDONLY | O_CLOEXEC);
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    sigemptyset(&action.sa_mask);
    action.sa_handler = SIG_IGN;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGPIPE, &action, nullptr);
    action.sa_handler = onTerminationSignal;
    action.sa_flags = 0;
    sigaction(SIGTERM, &action, nullptr);
}

static void printBanner() {
    std::printf("#*******  CHESS ENGINE (WinBoard) ******\n");
    for (const BannerLine& line : bannerLines) std::printf("# %-10s  %s  \n", line.key, line.value);
    std::printf("#***************************************\n");
    std::printf("# \n");
}

static void loadKnowledge() {
    if (learnFileName[0] != '\0' && loadLearnFile(learnFileName)) return;
    storeClear();
    if (bookFileName[0] != '\0') loadBook(bookFileName);
    // Saved, a cut book would stand in for the whole one in every later run.
    if (terminationRequested) storeIsWhole = 0;
}

static bool isSeparator(char c) { return c == ' ' || c == '\n'; }

// Copies the next token after *cursor into token and moves *cursor past it; 0 when the line has no more.
static int nextToken(const char** cursor, char* token) {
    const char* p = *cursor;
    while (isSeparator(*p)) p++;
    if (*p == '\0') return 0;
    size_t length = 0;
    while (p[length] != '\0' && !isSeparator(p[length])) length++;
    std::memcpy(token, p, length);
    token[length] = '\0';
    *cursor = p + length;
    return 1;
}

static void printError(const char* token) { std::fprintf(stderr, "#error: %s\n", token); }

static void printMoveLine(const SearchResult& result) {
    char text[8];
    std::printf("move %s%s\n", moveToText(result.move, text),
                result.score == MATE_AT_ONCE ? MATE_SUFFIX : "");
}

// The opponent's move: 0 when the game record is full and the move was not played.
static int answerOpponentMove(Move m) {
    if (!pushGameMove(m)) return 0;
    int engineSide = position.side;
    if (isRepetition()) std::printf("# ---> repetition found    \n");
    if (forceMode) return 1;
    SearchResult result;
    if (!think(&result)) return 1;
    if (!pushGameMove(result.move)) return 1;
    checkScoreTrend(engineSide, result.score);
    printMoveLine(result);
    return 1;
}

static void answerGo() {
    SearchResult result;
    if (!think(&result) || !pushGameMove(result.move)) {
        printError("go");
        return;
    }
    printMoveLine(result);
    forceMode = 0;
}

static void setUpTestPosition(const char* cursor) {
    char token[INPUT_LINE_SIZE];
    int n = nextToken(&cursor, token) ? parseDecimal(token) : 0;
    const char* fen = n >= 1 && n <= 4 ? testPositions[n - 1] : "";
    if (!setupFromFen(fen)) std::fprintf(stderr, "#error\n");
}

// The FEN is the rest of the line after the blank that follows the command word.
static void setUpBoard(const char* cursor) {
    if (*cursor != ' ' || !setupFromFen(cursor + 1)) printError("setboard");
}

// Handles one input line; 0 when it was "quit".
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
        applySecondsPerMove(number);
    } else if (std::strcmp(command, "time") == 0) {
        applyRemainingTime(number);
    } else if (std::strcmp(command, "score") == 0) {
        buildPieceSquareTables();
        std::printf("# %d\n", evaluate(-ROOT_WINDOW, ROOT_WINDOW));
    } else if (std::strcmp(command, "force") == 0) {
        forceMode = 1;
    } else if (std::strcmp(command, "undo") == 0) {
        undoGameMove();
    } else if (std::strcmp(command, "redo") == 0) {
        redoGameMove();
    } else if (std::strcmp(command, "new") == 0) {
        setupStartPosition();
    } else if (std::strcmp(command, "protover") == 0) {
        std::printf("feature time=1 colors=1 done=1\n");
    } else if (std::strcmp(command, "deb") == 0) {
        setUpTestPosition(cursor);
    } else if (std::strcmp(command, "setboard") == 0) {
        setUpBoard(cursor);
    } else {
        Move m = 0;
        if (parseMove(command, &m) && answerOpponentMove(m)) return 1;
        if (std::strcmp(command, "go") == 0) {
            answerGo();
        } else {
            printError(command);
        }
    }
    return 1;
}

static void runExitSteps() {
    if (otherInstance) {
        appendLogLine(SECOND_INSTANCE_LOG);
    } else if (learnFileName[0] != '\0' && storeIsWhole) {
        saveLearnFile(learnFileName);
    }
    if (std::strcmp(position.setupText, START_FEN) == 0) writeGamesFile();
}

int runEngine(int argc, char** argv) {
    installSignalHandlers();
    const char* invocationPath = argc > 0 ? argv[0] : nullptr;
    otherInstance = anotherInstanceRuns();
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::setvbuf(stdin, nullptr, _IONBF, 0);
    initTables();
    setupStartPosition();
    printBanner();
    buildFileNames(invocationPath);
    loadKnowledge();
    std::printf("feature setboard=1\n");
    std::printf("feature done=1\n");

    // A line read once termination is requested may be a cut one: the signal ended the read mid-line.
    char line[INPUT_LINE_SIZE];
    while (!terminationRequested && std::fgets(line, sizeof line, stdin) != nullptr &&
           !terminationRequested) {
        if (!handleCommandLine(line)) break;
    }
    runExitSteps();
    return 0;
}
