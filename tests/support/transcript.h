#pragma once

// A protocol transcript: lines fed to the real binary at once, and what it must print in answer.

#include <gtest/gtest.h>

#include <cstddef>
#include <regex>
#include <string>

#include "tests/support/engine_run.h"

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
