/*
 * Starts the engine as a child process and collects its two output streams in files, so that the
 * output can be read while the engine runs and after it has ended. EngineDir::run feeds a whole
 * input file and blocks until the exit; EngineDir::start gives the write end of a pipe to an
 * EngineProcess, which polls the output file. Both go through spawnEngine: arguments are built
 * before the fork, then the child sets namespaces, limits, streams, the read-only mount and the
 * directory, in that order, before exec. A child that cannot get that far exits with 125, 126 or
 * 127.
 */
#include "tests/support/engine_run.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// A file that cannot be opened gives an empty string, not an error; readFile passes that on.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Splits on whitespace only, with no quoting. Blank text gives no words, which spawnEngine takes
// to mean that there is no emulator.
std::vector<std::string> splitWords(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// Only async-signal-safe calls from here on: these run in the forked child.
void writeProcFile(const char* path, const char* text) {
    int fd = open(path, O_WRONLY);
    if (fd < 0) return;
    ssize_t written = write(fd, text, strlen(text));
    (void)written;
    close(fd);
}

// A network namespace of its own hides this engine's instance mark (an abstract socket) from engines of
// other tests; without the privilege, a user namespace gives it. Where neither works the engine shares
// the system's namespace.
void isolateInstance() {
    if (unshare(CLONE_NEWNET) == 0) return;
    // Read before unshare: in a new user namespace without a map, both calls would return the
    // overflow id.
    uid_t uid = getuid();
    gid_t gid = getgid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) return;
    char map[64];
    // The kernel refuses an unprivileged write to gid_map until setgroups is denied.
    writeProcFile("/proc/self/setgroups", "deny");
    // Maps the one id to itself, for example "1000 1000 1", so the engine keeps its user and its
    // access to the test's files.
    snprintf(map, sizeof map, "%u %u 1\n", static_cast<unsigned>(uid), static_cast<unsigned>(uid));
    writeProcFile("/proc/self/uid_map", map);
    snprintf(map, sizeof map, "%u %u 1\n", static_cast<unsigned>(gid), static_cast<unsigned>(gid));
    writeProcFile("/proc/self/gid_map", map);
}

void joinInstanceOf(pid_t other) {
    const char* kinds[2] = {"user", "net"};  // the user namespace first: it grants the right to join
    for (const char* kind : kinds) {
        char theirs[64];
        char ours[64];
        snprintf(theirs, sizeof theirs, "/proc/%d/ns/%s", static_cast<int>(other), kind);
        snprintf(ours, sizeof ours, "/proc/self/ns/%s", kind);
        struct stat theirStat;
        struct stat ourStat;
        if (stat(theirs, &theirStat) != 0 || stat(ours, &ourStat) != 0) continue;
        // Device and inode identify a namespace. One that is already shared is skipped, because
        // setns into the caller's own user namespace fails and would end the child below.
        if (theirStat.st_ino == ourStat.st_ino && theirStat.st_dev == ourStat.st_dev) continue;
        int fd = open(theirs, O_RDONLY);
        if (fd < 0) continue;
        // Ending here is better than running in the wrong namespace, where the other engine's mark
        // would stay invisible.
        if (setns(fd, 0) != 0) _exit(126);
        close(fd);
    }
}

// Remounts dir read-only in a mount namespace of the child's own; needs the capability that the user
// namespace of isolateInstance grants where the process does not have it already.
bool makeReadOnly(const char* dir) {
    struct statvfs fs;
    if (statvfs(dir, &fs) != 0) return false;
    if (unshare(CLONE_NEWNS) != 0) return false;
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;  // nothing leaks out
    // Binding the directory onto itself makes it a mount point, so the remount below affects it
    // alone and not the whole file system around it.
    if (mount(dir, dir, nullptr, MS_BIND, nullptr) != 0) return false;
    // A user namespace may not clear the flags the mount already has, so they are kept.
    unsigned long flags = MS_REMOUNT | MS_BIND | MS_RDONLY;
    if (fs.f_flag & ST_NOSUID) flags |= MS_NOSUID;
    if (fs.f_flag & ST_NODEV) flags |= MS_NODEV;
    if (fs.f_flag & ST_NOEXEC) flags |= MS_NOEXEC;
    return mount(nullptr, dir, nullptr, flags, nullptr) == 0;
}

// Runs the binary directly, through the emulator, or by a PATH search for invocationPath. The
// caller keeps inFd and must reap the returned pid.
pid_t spawnEngine(const std::string& binary, const EngineOptions& options, int inFd,
                  const std::string& outPath, const std::string& errPath) {
    std::vector<std::string> words = splitWords(TAVRIK_EMULATOR);
    std::string program = words.empty() ? binary : words[0];
    // The invocation path is the engine's argv[0]; an emulator (qemu-user) takes it with "-0".
    if (!options.invocationPath.empty() && !words.empty()) {
        words.push_back("-0");
        words.push_back(options.invocationPath);
    }
    bool throughPath = !options.searchPath.empty() && words.empty();
    if (throughPath) program = options.invocationPath;
    words.push_back(binary);
    // A single word means no emulator. Only argv[0] changes here: with "./tavrik" the engine sees
    // that name, while program still holds the path to execute.
    if (!options.invocationPath.empty() && words.size() == 1) words[0] = options.invocationPath;
    words.insert(words.end(), options.arguments.begin(), options.arguments.end());
    std::vector<char*> argv;
    // These pointers refer into words, which must not change from here on. Building them before
    // the fork keeps allocation out of the child.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t other = options.sameInstanceAs != nullptr ? options.sameInstanceAs->pid() : 0;
    pid_t pid = fork();
    if (pid == 0) {
        if (other != 0) {
            joinInstanceOf(other);
        } else {
            isolateInstance();
        }
        // An ignored signal stays ignored across exec, and start ignores SIGPIPE in the test
        // process.
        signal(SIGPIPE, SIG_DFL);
        if (options.addressSpaceLimit > 0) {
            struct rlimit limit;
            limit.rlim_cur = static_cast<rlim_t>(options.addressSpaceLimit);
            limit.rlim_max = static_cast<rlim_t>(options.addressSpaceLimit);
            setrlimit(RLIMIT_AS, &limit);
        }
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // dup2 clears close-on-exec on the copy, so standard input survives exec although inFd
        // itself does not.
        dup2(inFd, 0);
        dup2(out, 1);
        dup2(err, 2);
        // After the output files are open: they may lie in the directory made read-only.
        if (!options.readOnlyDirectory.empty() && !makeReadOnly(options.readOnlyDirectory.c_str()))
            _exit(READ_ONLY_UNAVAILABLE);
        if (!options.workingDirectory.empty() && chdir(options.workingDirectory.c_str()) != 0) _exit(127);
        if (throughPath) {
            // Not async-signal-safe, but the tests run no other thread that could hold a lock it takes.
            setenv("PATH", options.searchPath.c_str(), 1);
            execvp(program.c_str(), argv.data());
        } else {
            execv(program.c_str(), argv.data());
        }
        // Reached only when exec failed. _exit skips the exit handlers and stdio buffers inherited
        // from the test process.
        _exit(127);
    }
    return pid;
}

// An engine killed by SIGKILL (9) gives 137.
int decodeStatus(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

}  // namespace

// Takes over the child, the descriptor and both files; the destructor releases them all.
EngineProcess::EngineProcess(pid_t pid, int inputFd, std::string out, std::string err)
    : child(pid), input(inputFd), outPath(std::move(out)), errPath(std::move(err)) {}

EngineProcess::~EngineProcess() {
    closeInput();
    if (!ended) {
        kill(child, SIGKILL);
        reap(0);
    }
    unlink(outPath.c_str());
    unlink(errPath.c_str());
}

// With 0 it blocks, with WNOHANG it returns false while the engine runs. Once the child is reaped
// its pid may be reused, so ended guards every later waitpid and kill.
bool EngineProcess::reap(int options) {
    if (ended) return true;
    int status = 0;
    pid_t got;
    do {
        got = waitpid(child, &status, options);
    } while (got < 0 && errno == EINTR);
    if (got != child) return false;
    ended = true;
    rawStatus = status;
    return true;
}

// Repeats after partial writes and blocks while the pipe is full. After closeInput it does
// nothing.
void EngineProcess::send(const std::string& text) {
    if (input < 0) return;
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(input, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // the engine has gone; what it said is in its output
        done += static_cast<size_t>(n);
    }
}

// The engine sees end of input. Setting -1 lets wait and the destructor both call this.
void EngineProcess::closeInput() {
    if (input >= 0) close(input);
    input = -1;
}

void EngineProcess::signal(int number) const {
    if (!ended) kill(child, number);
}

std::string EngineProcess::output() const { return slurp(outPath); }

namespace {

// Counts without overlap: "aa" occurs twice in "aaaa". The part must not be empty, since the
// search advances by its length.
int countOccurrences(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        count++;
    return count;
}

}  // namespace

// Counts over all output since the start, not since the last call: to wait for a second identical
// answer, pass occurrences 2.
bool EngineProcess::waitForOutput(const std::string& text, int occurrences, int safetySeconds) {
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(safetySeconds);
    while (std::chrono::steady_clock::now() < limit) {
        if (countOccurrences(output(), text) >= occurrences) return true;
        // Reads the output once more, as the engine may have written between the check above and
        // its end.
        if (reap(WNOHANG)) return countOccurrences(output(), text) >= occurrences;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

bool EngineProcess::waitForExit(int safetySeconds) {
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(safetySeconds);
    while (std::chrono::steady_clock::now() < limit) {
        if (reap(WNOHANG)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Closing the input first lets an engine that reads to the end of its input finish; the reap has
// no time limit. After waitForExit it returns the saved status at once.
EngineRun EngineProcess::wait() {
    closeInput();
    reap(0);
    EngineRun result;
    result.out = slurp(outPath);
    result.err = slurp(errPath);
    result.status = decodeStatus(rawStatus);
    return result;
}

EngineDir::EngineDir() {
    char pattern[] = "/tmp/tavrik-e2e-XXXXXX";
    if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir = pattern;
    std::ifstream src(TAVRIK_BINARY, std::ios::binary);
    std::ofstream dst(binary(), std::ios::binary);
    dst << src.rdbuf();
    // Closed before any run, because Linux refuses to execute a file that is open for writing.
    dst.close();
    chmod(binary().c_str(), 0755);
}

EngineDir::~EngineDir() {
    std::string command = "rm -rf '" + dir + "'";
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", dir.c_str());
}

void EngineDir::writeFile(const std::string& name, const std::string& content) const {
    std::ofstream out(dir + "/" + name, std::ios::binary);
    out << content;
}

std::string EngineDir::readFile(const std::string& name) const { return slurp(dir + "/" + name); }

bool EngineDir::hasFile(const std::string& name) const {
    return access((dir + "/" + name).c_str(), F_OK) == 0;
}

EngineRun EngineDir::run(const std::string& input) const { return run(input, EngineOptions{}); }

// The stream files have fixed names, so only one run at a time may use a directory. They are
// deleted afterwards, leaving the engine's own files.
EngineRun EngineDir::run(const std::string& input, const EngineOptions& options) const {
    std::string inPath = dir + "/.stdin";
    std::string outPath = dir + "/.stdout";
    std::string errPath = dir + "/.stderr";
    {
        std::ofstream in(inPath, std::ios::binary);
        in << input;
    }
    int in = open(inPath.c_str(), O_RDONLY | O_CLOEXEC);
    pid_t pid =
        spawnEngine(options.binary.empty() ? binary() : options.binary, options, in, outPath, errPath);
    close(in);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    EngineRun result;
    result.out = slurp(outPath);
    result.err = slurp(errPath);
    result.status = decodeStatus(status);
    unlink(inPath.c_str());
    unlink(outPath.c_str());
    unlink(errPath.c_str());
    return result;
}

std::unique_ptr<EngineProcess> EngineDir::start(const EngineOptions& options) const {
    // Writing to an engine that has ended must not end the test process.
    ::signal(SIGPIPE, SIG_IGN);
    char pattern[] = "/.async-XXXXXX";
    std::string base = dir + pattern;
    std::vector<char> name(base.begin(), base.end());
    name.push_back('\0');
    // The empty marker file reserves a unique stem, so several background engines can share the
    // directory, each with its own .out and .err.
    int marker = mkstemp(name.data());
    if (marker < 0) throw std::runtime_error("mkstemp failed");
    close(marker);
    std::string stem(name.data());
    int fds[2];
    // Close-on-exec keeps the write end out of every engine; a copy held by one would prevent
    // closeInput from signalling end of input.
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    std::string program = options.binary.empty() ? binary() : options.binary;
    pid_t pid = spawnEngine(program, options, fds[0], stem + ".out", stem + ".err");
    // With the parent's read end closed, a write to an ended engine fails, and send returns
    // instead of filling the pipe.
    close(fds[0]);
    unlink(stem.c_str());
    return std::make_unique<EngineProcess>(pid, fds[1], stem + ".out", stem + ".err");
}
