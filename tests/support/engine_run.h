#pragma once

// Runs the real engine binary for end-to-end tests: a copy of it in a fresh temporary directory (the
// engine writes its data files beside itself), protocol lines on standard input, both output streams
// captured.
//
// Each engine runs in a network namespace of its own where the system allows it, so that engines of tests
// running in parallel never see each other's instance mark; an engine can be started in the namespace of
// another one to see it on purpose.

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

constexpr int READ_ONLY_UNAVAILABLE = 125;

struct EngineRun {
    std::string out;
    std::string err;
    int status;  // exit status, or 128 + signal number when a signal ended the process
};

class EngineProcess;

struct EngineOptions {
    std::string invocationPath;                     // the engine's argv[0]; empty: the binary's path
    const EngineProcess* sameInstanceAs = nullptr;  // share the instance namespace of a running engine
    long addressSpaceLimit = 0;                     // bytes of address space the engine may map; 0: no limit
    std::string workingDirectory;                   // empty: the test's own
    // The PATH through which a bare invocationPath is found, as a shell would start the engine; under an
    // emulator the binary is handed over with that invocation path instead.
    std::string searchPath;
    std::string binary;  // the program to run; empty: the copy in the EngineDir
    // Runs the engine with this directory made read-only (a read-only bind mount in a mount namespace of
    // its own); where the system does not allow that, the engine is not started and the status is
    // READ_ONLY_UNAVAILABLE.
    std::string readOnlyDirectory;
    std::vector<std::string> arguments;  // the words after the program's own name (argv[1] on)
};

// An engine started in the background, with its standard input on a pipe that stays open until
// closeInput or wait.
class EngineProcess {
public:
    EngineProcess(pid_t pid, int input, std::string outPath, std::string errPath);
    ~EngineProcess();  // kills and reaps an engine that is still running
    EngineProcess(const EngineProcess&) = delete;
    EngineProcess& operator=(const EngineProcess&) = delete;

    pid_t pid() const { return child; }
    void send(const std::string& text);
    void closeInput();
    void signal(int number) const;
    // Standard output so far.
    std::string output() const;
    // Waits until the standard output so far contains text (occurrences times); false if the engine ended
    // first or the generous safety limit passed (it only keeps a broken engine from hanging the test run).
    bool waitForOutput(const std::string& text, int occurrences = 1, int safetySeconds = 120);
    // Waits, with the input still open, until the engine has ended; false after the safety limit.
    bool waitForExit(int safetySeconds = 120);
    // Closes the input, waits for the engine to end and collects its output.
    EngineRun wait();

private:
    bool reap(int options);
    pid_t child;
    int input;
    bool ended = false;
    int rawStatus = 0;
    std::string outPath;
    std::string errPath;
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
    EngineRun run(const std::string& input, const EngineOptions& options) const;
    // Starts the engine in the background.
    std::unique_ptr<EngineProcess> start(const EngineOptions& options = {}) const;

private:
    std::string dir;
};
