#include "driver/input.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "search/clock.h"

constexpr int STREAM_BUFFER_SIZE = 2 * LONG_LINE_SIZE;  // a whole long line and what follows it
constexpr int QUEUE_LINES = 256;  // lines held back while a search runs; the pipe holds any more

static char streamBuffer[STREAM_BUFFER_SIZE];
static int streamStart = 0;  // the unread bytes are streamBuffer[streamStart, streamEnd)
static int streamEnd = 0;
static int streamEnded = 0;
static int discarding = 0;  // 1 while the rest of a refused long line is skipped
static int lineSize = INPUT_LINE_SIZE;

static char queuedLines[QUEUE_LINES][INPUT_LINE_SIZE];
static int queueFirst = 0;
static int queueCount = 0;

void setInputLineSize(int size) {
    lineSize = size < INPUT_LINE_SIZE ? INPUT_LINE_SIZE : (size > LONG_LINE_SIZE ? LONG_LINE_SIZE : size);
}

void resetInput() {
    lineSize = INPUT_LINE_SIZE;
    streamStart = streamEnd = 0;
    streamEnded = 0;
    discarding = 0;
    queueFirst = queueCount = 0;
}

int inputQueued() { return queueCount > 0; }

int waitForInput(int millis) {
    if (streamEnd > streamStart || queueCount > 0) return 1;
    pollfd ready = {STDIN_FILENO, POLLIN, 0};
    return poll(&ready, 1, millis) > 0;
}

int inputEnded() { return streamEnded; }

// Reads one block from standard input into the buffer; with wait 0 only when bytes are ready. 1 when
// something was read.
static int fillStream(int wait) {
    if (streamEnded) return 0;
    if (streamStart > 0) {
        std::memmove(streamBuffer, streamBuffer + streamStart, static_cast<size_t>(streamEnd - streamStart));
        streamEnd -= streamStart;
        streamStart = 0;
    }
    if (streamEnd == STREAM_BUFFER_SIZE) return 0;
    if (!wait) {
        pollfd ready = {STDIN_FILENO, POLLIN, 0};
        if (poll(&ready, 1, 0) <= 0) return 0;
    }
    for (;;) {
        ssize_t n =
            read(STDIN_FILENO, streamBuffer + streamEnd, static_cast<size_t>(STREAM_BUFFER_SIZE - streamEnd));
        if (n > 0) {
            streamEnd += static_cast<int>(n);
            return 1;
        }
        if (n < 0 && errno == EINTR && !terminationRequested) continue;
        streamEnded = 1;  // the end of input, an error, or a termination request
        return 0;
    }
}

// Cuts the next whole line of at most size - 1 characters out of the buffer; a line that ends with the
// input counts as whole. A longer line is refused when size is the line size; below it, it stays for a
// reader with room for it. 0 when no line is cut.
static int cutLine(char* line, int size) {
    for (;;) {
        char* begin = streamBuffer + streamStart;
        int available = streamEnd - streamStart;
        void* newline = std::memchr(begin, '\n', static_cast<size_t>(available));
        if (discarding) {
            if (newline == nullptr) {
                streamStart = streamEnd;
                return 0;
            }
            streamStart += static_cast<int>(static_cast<char*>(newline) - begin) + 1;
            discarding = 0;
            continue;
        }
        int length = newline != nullptr ? static_cast<int>(static_cast<char*>(newline) - begin) : available;
        if (length >= size && size < lineSize) return 0;
        if (length >= lineSize) {
            // A cut line could run as a command, or a move found inside it be played: the whole line goes.
            std::fprintf(stderr, "#error: line longer than %d characters\n", lineSize - 1);
            discarding = 1;
            continue;
        }
        if (newline == nullptr && !(streamEnded && available > 0)) return 0;
        std::memcpy(line, begin, static_cast<size_t>(length));
        line[length] = '\0';
        streamStart += length + (newline != nullptr ? 1 : 0);
        return 1;
    }
}

int inputQueueFull() { return queueCount >= QUEUE_LINES; }

int readStreamLine(char* line) {
    for (;;) {
        if (terminationRequested) return 0;
        if (cutLine(line, lineSize)) return 1;
        if (!fillStream(1) && streamEnded) return terminationRequested ? 0 : cutLine(line, lineSize);
    }
}

int readInputLine(char* line) {
    if (queueCount > 0) {
        std::strcpy(line, queuedLines[queueFirst]);
        queueFirst = (queueFirst + 1) % QUEUE_LINES;
        queueCount--;
        return 1;
    }
    return readStreamLine(line);
}

int takeWaitingLine(char* line) {
    if (queueCount >= QUEUE_LINES) return 0;
    if (cutLine(line, INPUT_LINE_SIZE)) return 1;
    while (fillStream(0)) {
        if (cutLine(line, INPUT_LINE_SIZE)) return 1;
    }
    return streamEnded ? cutLine(line, INPUT_LINE_SIZE) : 0;
}

void deferInputLine(const char* line) {
    if (queueCount >= QUEUE_LINES) return;  // takeWaitingLine gives out no line the queue cannot hold
    int slot = (queueFirst + queueCount) % QUEUE_LINES;
    std::strncpy(queuedLines[slot], line, INPUT_LINE_SIZE - 1);
    queuedLines[slot][INPUT_LINE_SIZE - 1] = '\0';
    queueCount++;
}

int nextToken(const char** cursor, char* token, const char* separators) {
    const char* p = *cursor;
    while (*p != '\0' && std::strchr(separators, *p) != nullptr) p++;
    if (*p == '\0') return 0;
    size_t length = std::strcspn(p, separators);
    size_t kept = length < INPUT_LINE_SIZE - 1 ? length : INPUT_LINE_SIZE - 1;
    std::memcpy(token, p, kept);
    token[kept] = '\0';
    *cursor = p + length;
    return 1;
}

int parseWholeNumber(const char* text, int64_t* value) {
    const char* p = text;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') p++;
    if (*p < '0' || *p > '9') return 0;
    int64_t v = 0;
    for (; *p >= '0' && *p <= '9'; p++)
        v = v > MAX_COMMAND_NUMBER / 10 ? MAX_COMMAND_NUMBER : v * 10 + (*p - '0');
    if (*p != '\0') return 0;
    *value = negative ? -v : v;
    return 1;
}
