#include "driver/input.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "search/clock.h"

constexpr int STREAM_BUFFER_SIZE = 2 * LONG_LINE_SIZE;  // a whole long line and what follows it
// Sixteen megabytes of lines sent ahead of a search: over a hundred long "position" lines, or millions of
// short commands. Allocated once, when the first line is queued, it costs memory only as far as a session
// fills it; where the system refuses it, the queue makes do with the fixed area.
#ifdef TAVRIK_FUZZ_BUILD
constexpr int FIXED_QUEUE_BYTES = 1 << 20;  // fuzzing counts allocations: the fixed area serves alone
#else
constexpr int QUEUE_BYTES = 1 << 24;
constexpr int FIXED_QUEUE_BYTES = 1 << 16;
#endif
// A queued line is a state byte, its text and a terminating zero, one after another in queueText.
constexpr char LINE_PENDING = 1;
constexpr char LINE_CONSUMED = 2;

static char streamBuffer[STREAM_BUFFER_SIZE];
static int streamStart = 0;  // the unread bytes are streamBuffer[streamStart, streamEnd)
static int streamEnd = 0;
static int streamEnded = 0;
static int discarding = 0;  // 1 while the rest of a refused long line is skipped
static int lineSize = INPUT_LINE_SIZE;

static char fixedQueue[FIXED_QUEUE_BYTES];
static char* queueText = fixedQueue;
static int queueBytes = FIXED_QUEUE_BYTES;
static int queueAllocated = 0;  // 1 once the large area was asked for
static int queueBegin = 0;      // the queued lines are queueText[queueBegin, queueEnd)
static int queueEnd = 0;
static int examineAt = 0;      // the first line not yet examined since startInputExamination
static int lastExamined = -1;  // the line examineInputLine gave last, while it is still queued
static int pendingLines = 0;   // queued lines not yet consumed

void setInputLineSize(int size) {
    lineSize = size < INPUT_LINE_SIZE ? INPUT_LINE_SIZE : (size > LONG_LINE_SIZE ? LONG_LINE_SIZE : size);
}

void resetInput() {
    lineSize = INPUT_LINE_SIZE;
    streamStart = streamEnd = 0;
    streamEnded = 0;
    discarding = 0;
    queueBegin = queueEnd = examineAt = pendingLines = 0;
    lastExamined = -1;
}

int inputQueued() { return pendingLines > 0; }

int waitForInput(int millis) {
    if (streamEnd > streamStart || pendingLines > 0) return 1;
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

// The next line of the stream into line (size bytes), waiting for it with wait 1; 0 when none is waiting,
// at the end of input, or on a termination request.
static int cutStreamLine(char* line, int size, int wait) {
    for (;;) {
        if (terminationRequested) return 0;
        if (cutLine(line, size)) return 1;
        if (fillStream(wait)) continue;
        if (!streamEnded) {
            if (!wait) return 0;
            continue;  // a full buffer: cutLine makes room by refusing the line that fills it
        }
        return terminationRequested ? 0 : cutLine(line, size);
    }
}

static int recordEnd(int at) { return at + 2 + static_cast<int>(std::strlen(queueText + at + 1)); }

// Drops the consumed lines at the front; an empty queue starts again at the beginning of its area.
static void trimQueue() {
    while (queueBegin < queueEnd && queueText[queueBegin] == LINE_CONSUMED)
        queueBegin = recordEnd(queueBegin);
    if (queueBegin == queueEnd) {
        queueBegin = queueEnd = examineAt = 0;
        lastExamined = -1;
    } else if (examineAt < queueBegin) {
        examineAt = queueBegin;
    }
}

// Moves the queue into the large area, the first time it is needed.
static void allocateQueue() {
#ifndef TAVRIK_FUZZ_BUILD
    queueAllocated = 1;
    char* area = static_cast<char*>(std::malloc(QUEUE_BYTES));
    if (area == nullptr) return;
    std::memcpy(area, queueText, static_cast<size_t>(queueEnd));
    queueText = area;
    queueBytes = QUEUE_BYTES;
#endif
}

// 1 when need more bytes fit at the end of the queue, once its lines are moved to the front of the area.
static int makeRoom(int need) {
    if (queueEnd + need <= queueBytes) return 1;
    if (!queueAllocated) allocateQueue();
    if (queueEnd + need <= queueBytes) return 1;
    if (queueBegin == 0) return 0;
    std::memmove(queueText, queueText + queueBegin, static_cast<size_t>(queueEnd - queueBegin));
    queueEnd -= queueBegin;
    examineAt -= queueBegin;
    if (lastExamined >= 0) lastExamined -= queueBegin;
    queueBegin = 0;
    return queueEnd + need <= queueBytes;
}

// Makes the text written at the end of the queue a pending line; returns where it starts.
static int appendQueuedLine() {
    int at = queueEnd;
    queueText[at] = LINE_PENDING;
    queueEnd = recordEnd(at);
    pendingLines++;
    return at;
}

int inputQueueFull() { return !makeRoom(lineSize + 1); }

int readInputLine(char* line) {
    while (queueBegin < queueEnd) {
        int at = queueBegin;
        queueBegin = recordEnd(at);
        if (queueText[at] != LINE_PENDING) continue;
        std::strcpy(line, queueText + at + 1);
        pendingLines--;
        if (lastExamined == at) lastExamined = -1;
        trimQueue();
        return 1;
    }
    trimQueue();
    return cutStreamLine(line, lineSize, 1);
}

int takeWaitingLine(char* line) {
    if (!makeRoom(INPUT_LINE_SIZE + 1)) return 0;  // deferInputLine must find room for it
    return cutStreamLine(line, INPUT_LINE_SIZE, 0);
}

void deferInputLine(const char* line) {
    size_t length = std::strlen(line);
    if (length >= static_cast<size_t>(lineSize) || !makeRoom(static_cast<int>(length) + 2)) return;
    std::memcpy(queueText + queueEnd + 1, line, length + 1);
    appendQueuedLine();
}

void startInputExamination() {
    examineAt = queueBegin;
    lastExamined = -1;
}

const char* examineInputLine(int wait) {
    lastExamined = -1;
    while (examineAt < queueEnd) {
        int at = examineAt;
        examineAt = recordEnd(at);
        if (queueText[at] != LINE_PENDING) continue;
        lastExamined = at;
        return queueText + at + 1;
    }
    if (!makeRoom(lineSize + 1)) return nullptr;
    if (!cutStreamLine(queueText + queueEnd + 1, lineSize, wait)) return nullptr;
    lastExamined = appendQueuedLine();
    examineAt = queueEnd;
    return queueText + lastExamined + 1;
}

void consumeExaminedLine() {
    if (lastExamined < 0 || queueText[lastExamined] != LINE_PENDING) return;
    queueText[lastExamined] = LINE_CONSUMED;
    pendingLines--;
    lastExamined = -1;
    trimQueue();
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
