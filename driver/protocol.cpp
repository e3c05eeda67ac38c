#include "driver/protocol.h"

#include <cstdio>
#include <cstring>

#include "driver/input.h"
#include "driver/time_control.h"
#include "driver/uci.h"
#include "driver/xboard.h"

constexpr int FIRST_LINE_GRACE_MILLIS = 200;  // what a front end sends at its start has arrived by then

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

void announceStartFeatures() {
    if (opensWithNewerProtocol()) return;
    std::printf("feature setboard=1\n");
    std::printf("feature done=1\n");
}

// Some GUIs find an engine's protocol by sending "xboard" and then "uci": the line after "xboard" decides.
// It stays queued for the reader.
static int nextLineIsUci() {
    startInputExamination();
    const char* next = examineInputLine(1);
    return next != nullptr && std::strcmp(next, "uci") == 0;
}

void runCommandLoop() {
    // The first line decides the protocol: UCI GUIs open with "uci", xboard front ends with anything else.
    char line[INPUT_LINE_SIZE];
    if (!readInputLine(line)) return;
    if (std::strcmp(line, "uci") == 0 || (std::strcmp(line, "xboard") == 0 && nextLineIsUci())) {
        if (line[0] == 'x') readInputLine(line);
        runUci();
    } else {
        runXboard(line);
    }
}
