#pragma once

// Runs the real engine binary for end-to-end tests: a copy of it in a fresh temporary directory (the
// engine writes its data files beside itself), protocol lines on standard input, both output streams
// captured.

#include <string>

struct EngineRun {
    std::string out;
    std::string err;
    int status;   // exit status, or 128 + signal number when a signal ended the process
};

class EngineDir {
public:
    // Makes the directory and copies the binary into it as "tavrik".
    EngineDir();
    ~EngineDir();
    EngineDir(const EngineDir&) = delete;
    EngineDir& operator=(const EngineDir&) = delete;

    const std::string& path() const { return dir; }
    std::string binary() const { return dir + "/tavrik"; }
    // Writes a data file beside the binary (for example "tavrik.boo").
    void writeFile(const std::string& name, const std::string& content) const;
    // The content of a file beside the binary, or an empty text when it is missing.
    std::string readFile(const std::string& name) const;
    bool hasFile(const std::string& name) const;
    // Runs the engine with input on standard input until it exits.
    EngineRun run(const std::string& input) const;

private:
    std::string dir;
};
