#include "driver/engine.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "book/book_choice.h"
#include "book/book_file.h"
#include "book/data_file.h"
#include "book/game_record.h"
#include "book/learn_file.h"
#include "book/store.h"
#include "driver/games_file.h"
#include "driver/resign.h"
#include "driver/time_control.h"
#include "eval/evaluate.h"
#include "eval/pst.h"
#include "position/move_text.h"
#include "position/position.h"
#include "position/setup.h"
#include "position/tables.h"
#include "search/clock.h"
#include "search/root.h"
#include "search/tt.h"

int32_t otherInstance = 0;
int32_t forceMode = 0;
int32_t depthLimit = MAX_ITERATION_DEPTH;

// An abstract socket name: the kernel drops it when the process ends, however it ends, and no file in a
// shared directory can be left behind or faked.
constexpr char INSTANCE_NAME[] = "tavrik-dummy";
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

static int instanceSocket = -1;  // held open until exit: it is the mark other instances see
static int nullInput = -1;       // put in place of standard input when termination is requested
static int storeIsWhole = 1;     // 0 when a termination request cut the book short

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
    // The engine's books are standard chess.
    return think(result, depthLimit, useBook && bookAllowed && !analyseMode && !position.chess960);
}

int playEngineMove(const SearchResult& result, int engineSide, int answersOpponent) {
    if (!pushGameMove(result.move)) return 0;
    if (answersOpponent) checkScoreTrend(engineSide, result.score);
    return 1;
}

void initTables() {
    buildPositionTables();
    for (int color = WHITE; color <= BLACK; color++) {
        if (!allocateTranspositionTable(color)) {
            std::fprintf(stderr, "#error: %s\n", "cannot allocate the transposition table");
            std::exit(1);
        }
    }
    buildPieceSquareTables();
}

void runExitSteps() {
    if (otherInstance) {
        appendLogLine(SECOND_INSTANCE_LOG);
    } else if (learnFileName[0] != '\0' && storeIsWhole) {
        saveLearnFile(learnFileName);
    }
    if (std::strcmp(position.setupText, START_FEN) == 0) writeGamesFile();
}

void startEngine(int argc, char** argv) {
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
}
