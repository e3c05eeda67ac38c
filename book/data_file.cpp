#include "book/data_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

// The directory part of a data file's name: the names the engine builds are shorter than 1024 bytes.
constexpr size_t DIRECTORY_NAME_SIZE = 1024 + 16;

// Opens without blocking, keeps the descriptor only for a regular file and then makes it blocking again,
// so that the stream reads and writes as usual.
static std::FILE* openRegular(const char* path, int flags, const char* mode) {
    int fd = open(path, flags | O_NONBLOCK | O_CLOEXEC, DATA_FILE_MODE);
    if (fd < 0) return nullptr;
    struct stat status;
    int fileFlags = -1;
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) fileFlags = fcntl(fd, F_GETFL);
    if (fileFlags < 0 || fcntl(fd, F_SETFL, fileFlags & ~O_NONBLOCK) != 0) {
        close(fd);
        errno = EINVAL;  // something is there, but no file to use
        return nullptr;
    }
    std::FILE* file = fdopen(fd, mode);
    if (file == nullptr) close(fd);
    return file;
}

std::FILE* openDataFileToRead(const char* path) { return openRegular(path, O_RDONLY, "r"); }

std::FILE* openDataFileToAppend(const char* path) {
    std::FILE* file = openRegular(path, O_WRONLY | O_APPEND, "a");
    if (file != nullptr || errno != ENOENT) return file;
    // A missing file is created as itself, never at the end of a dangling link; O_EXCL refuses both that
    // and a file made meanwhile by someone else, which is then opened as found.
    file = openRegular(path, O_WRONLY | O_APPEND | O_CREAT | O_EXCL, "a");
    if (file != nullptr || errno != EEXIST) return file;
    return openRegular(path, O_WRONLY | O_APPEND, "a");
}

std::FILE* createDataFile(const char* path) {
    if (unlink(path) != 0 && errno != ENOENT) return nullptr;
    // O_EXCL fails on any name that exists again by now, a link included: the file is always a new one.
    int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, DATA_FILE_MODE);
    if (fd < 0) return nullptr;
    std::FILE* file = fdopen(fd, "wb");
    if (file == nullptr) {
        close(fd);
        unlink(path);
    }
    return file;
}

int syncDirectoryOf(const char* path) {
    char dir[DIRECTORY_NAME_SIZE];
    const char* slash = std::strrchr(path, '/');
    size_t length = slash == nullptr ? 0 : static_cast<size_t>(slash - path) + 1;
    if (length >= sizeof dir) return 0;
    if (length == 0) {
        dir[0] = '.';
        dir[1] = '\0';
    } else {
        std::memcpy(dir, path, length);
        dir[length] = '\0';
    }
    int fd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return 0;
    int synced = fsync(fd) == 0;
    close(fd);
    return synced;
}
