#include "driver/data_files.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "book/data_file.h"

char gamesFileName[FILE_NAME_SIZE];
char bookFileName[FILE_NAME_SIZE];
char learnFileName[FILE_NAME_SIZE];
char logFileName[FILE_NAME_SIZE];
static char programDir[FILE_NAME_SIZE];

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
