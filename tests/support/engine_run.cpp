#include "tests/support/engine_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace {

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> splitWords(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

}  // namespace

EngineDir::EngineDir() {
    char pattern[] = "/tmp/tavrik-e2e-XXXXXX";
    if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir = pattern;
    std::ifstream src(TAVRIK_BINARY, std::ios::binary);
    std::ofstream dst(binary(), std::ios::binary);
    dst << src.rdbuf();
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

bool EngineDir::hasFile(const std::string& name) const { return access((dir + "/" + name).c_str(), F_OK) == 0; }

EngineRun EngineDir::run(const std::string& input) const {
    std::string inPath = dir + "/.stdin";
    std::string outPath = dir + "/.stdout";
    std::string errPath = dir + "/.stderr";
    {
        std::ofstream in(inPath, std::ios::binary);
        in << input;
    }
    std::vector<std::string> words = splitWords(TAVRIK_EMULATOR);
    words.push_back(binary());
    pid_t pid = fork();
    if (pid == 0) {
        int in = open(inPath.c_str(), O_RDONLY);
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EngineRun result;
    result.out = slurp(outPath);
    result.err = slurp(errPath);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    unlink(inPath.c_str());
    unlink(outPath.c_str());
    unlink(errPath.c_str());
    return result;
}
