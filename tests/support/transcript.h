#pragma once

// A protocol transcript: lines fed to the real binary at once, and what it must print in answer.

#include <gtest/gtest.h>

#include <cstddef>
#include <regex>
#include <string>

#include "tests/support/engine_run.h"

// What a protocol-2 session gets in answer to "protover 2": every feature, the options of xboard's Engine
// Settings dialog, and the end of the features.
inline const std::string PROTOCOL_2_FEATURES =
    std::string(
        "feature ping=1 setboard=1 playother=1 san=0 usermove=1 time=1 draw=0 sigint=0 sigterm=0 reuse=0 "
        "analyze=1 myname=\"tavrik ") +
    TAVRIK_VERSION +
    "\" variants=\"normal,fischerandom\" colors=0 ics=0 name=0 pause=0 nps=0 debug=1 memory=1 smp=0 "
    "exclude=1 highlight=0\n"
    "feature option=\"Clear Hash -button\"\n"
    "feature option=\"OwnBook -check 1\"\n"
    "feature option=\"BookFile -file \"\n"
    "feature option=\"Move Overhead -spin 50 0 5000\"\n"
    "feature option=\"MultiPV -spin 1 1 64\"\n"
    "feature option=\"UCI_LimitStrength -check 0\"\n"
    "feature option=\"UCI_Elo -spin 1880 1200 1880\"\n"
    "feature done=1\n";

struct Transcript {
    const char* name;
    std::string input;  // after the session's opening line; "quit" follows
    std::string out;    // a regular expression for what follows the answer to the opening line
    std::string err;
};

// Runs each transcript in an engine of its own, opened with the opening line; answerEnd cuts the output
// to what follows the answer to it.
template <size_t N>
void expectTranscripts(const Transcript (&transcripts)[N], const std::string& opening,
                       std::string (*answerEnd)(const std::string&)) {
    for (const Transcript& t : transcripts) {
        SCOPED_TRACE(t.name);
        EngineDir dir;
        EngineRun run = dir.run(opening + t.input + "quit\n");
        std::string out = answerEnd(run.out);
        EXPECT_TRUE(std::regex_match(out, std::regex(t.out))) << out;
        EXPECT_EQ(run.err, t.err);
        EXPECT_EQ(run.status, 0);
    }
}
