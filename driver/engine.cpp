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

#include "book/book_choice.h"
#include "book/book_file.h"
#include "book/data_file.h"
#include "book/game_record.h"
#include "book/learn_file.h"
#include "book/store.h"
#include "driver/games_file.h"
#include "driver/input.h"
#include "driver/resign.h"
#include "driver/time_control.h"
#include "driver/uci.h"
#include "driver/xboard.h"
#include "eval/evaluate.h"
#include "eval/pst.h"
#include "position/move_text.h"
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
int32_t depthLimit = MAX_ITERATION_DEPTH;

// An abstract socket name: the kernel drops it when the process ends, however it ends, and no file in a
// shared directory can be left behind or faked.
constexpr char INSTANCE_NAME[] = "tavrik-dummy";
constexpr int FIRST_LINE_GRACE_MILLIS = 200;  // what a front end sends at its start has arrived by then
constexpr char SECOND_INSTANCE_LOG[] = "error write learn---> 2 prog. run \n";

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

int searchGamePosition(SearchResult* result, int useBook) {
    return think(result, depthLimit, useBook && bookAllowed && !analyseMode);
}

int playEngineMove(const SearchResult& result, int engineSide, int answersOpponent) {
    if (!pushGameMove(result.move)) return 0;
    if (answersOpponent) checkScoreTrend(engineSide, result.score);
    return 1;
}

void runExitSteps() {
    if (otherInstance) {
        appendLogLine(SECOND_INSTANCE_LOG);
    } else if (learnFileName[0] != '\0' && storeIsWhole) {
        saveLearnFile(learnFileName);
    }
    if (std::strcmp(position.setupText, START_FEN) == 0) writeGamesFile();
}

// 1 when the front end opens with "protover 2" (or later) or "uci", after an "xboard" perhaps: its features
// then come with the answer, and a "done=1" at start-up would end its negotiation before they arrive.
// Front ends send their first lines at once; what arrives within the grace period is looked at, and left
// in the queue for the command loop.
static int opensWithNewerProtocol() {
    if (!waitForInput(FIRST_LINE_GRACE_MILLIS)) return 0;
    char line[INPUT_LINE_SIZE];
    while (takeWaitingLine(line)) {
        deferInputLine(line);
        const char* cursor = line;
        char token[INPUT_LINE_SIZE];
        if (!nextToken(&cursor, token, " \n") || std::strcmp(token, "xboard") == 0) continue;
        if (std::strcmp(line, "uci") == 0) return 1;
        return std::strcmp(token, "protover") == 0 && nextToken(&cursor, token, " \n") &&
               parseDecimal(token) >= 2;
    }
    return 0;
}

void runCommandLoop() {
    // The first line decides the protocol: UCI GUIs open with "uci", xboard front ends with anything else.
    char line[INPUT_LINE_SIZE];
    if (!readInputLine(line)) return;
    if (std::strcmp(line, "uci") == 0) {
        runUci();
    } else {
        runXboard(line);
    }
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
    if (!opensWithNewerProtocol()) {
        std::printf("feature setboard=1\n");
        std::printf("feature done=1\n");
    }

    runCommandLoop();
    runExitSteps();
    return 0;
}
