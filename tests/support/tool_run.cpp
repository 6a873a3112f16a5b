/*
 * Runs a command in a child process with its output sent to files, then turns what it left behind
 * into a ToolResult. Starting and finishing are separate steps, so a test can act on the process
 * while it runs; the pid and the two file paths in StartedTool are all that passes between them.
 * Finish each started run once, since finishing reaps the child and deletes its output files.
 */
#include "support/tool_run.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace unitnames::testing {

namespace {

// The inner block closes the stream before the file is removed. A file that was never created
// reads as empty text.
std::string readAndRemove(const std::filesystem::path& path) {
    std::string text;
    {
        std::ifstream in(path, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::filesystem::remove(path);
    return text;
}

// Messages may end their lines as the platform does: compare them as LF.
std::string withLfLineEnds(std::string text) {
    // The search restarts from the beginning after each erase, so "\r\r\n" also shrinks to "\n"; a
    // CR with no LF after it stays.
    for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
    return text;
}

}  // namespace

bool underRunner() {
    const char* runner = std::getenv("UNITNAMES_RUNNER");
    return runner != nullptr && *runner != '\0';
}

// A variable set to the empty string counts as unset.
std::string toolExecutable() {
    if (const char* exe = std::getenv("UNITNAMES_EXE"); exe != nullptr && *exe != '\0') return exe;
    return UNITNAMES_EXE;
}

namespace {

// Splits at white space only, with no quoting, so a runner path that holds a space becomes two
// words.
std::vector<std::string> runnerWords() {
    std::vector<std::string> words;
    if (const char* runner = std::getenv("UNITNAMES_RUNNER"); runner != nullptr) {
        std::istringstream text(runner);
        for (std::string word; text >> word;) words.push_back(word);
    }
    return words;
}

StartedTool startCommand(std::vector<std::string> command, const std::filesystem::path& workDir,
                         const ToolLimits& limits, const std::vector<std::string>& environment) {
    // These pointers reach into `command`, which must stay unchanged until the exec.
    std::vector<char*> argv;
    for (std::string& word : command) argv.push_back(word.data());
    argv.push_back(nullptr);

    // The captured output lies outside the working directory, which the
    // tests inspect; runs at the same time each have their own.
    static int runs = 0;
    const std::string stem = (std::filesystem::temp_directory_path() / "unitnames-run-").string() +
                             std::to_string(getpid()) + "-" + std::to_string(++runs);
    StartedTool started{-1, stem + ".out", stem + ".err"};

    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        const int out = open(started.outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(started.errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // The child reports its own setup failures as exit statuses: 126 here, 125 for a limit,
        // 127 when the exec fails.
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || chdir(workDir.c_str()) != 0) _exit(126);
        const auto limit = [](int resource, std::uint64_t value) {
            const rlimit bound{static_cast<rlim_t>(value), static_cast<rlim_t>(value)};
            if (value != 0 && setrlimit(resource, &bound) != 0) _exit(125);
        };
        limit(RLIMIT_AS, limits.addressSpaceBytes);
        limit(RLIMIT_CPU, limits.cpuSeconds);
        // The captured output goes to files too, so this limit also bounds what the tool can
        // print.
        limit(RLIMIT_FSIZE, limits.fileSizeBytes);
        // The tool ignores the signal of a write past the limit itself; Wine,
        // in front of the Windows executable, does not.
        if (limits.fileSizeBytes != 0 && underRunner()) signal(SIGXFSZ, SIG_IGN);
        // putenv keeps the pointer rather than a copy; the strings last until the exec replaces
        // the process.
        for (const std::string& setting : environment) putenv(const_cast<char*>(setting.c_str()));
        execvp(argv[0], argv.data());
        // _exit skips the parent's exit handlers and the stdio buffers copied by fork, which would
        // otherwise be flushed twice.
        _exit(127);
    }
    started.pid = child;
    return started;
}

}  // namespace

StartedTool startTool(const std::vector<std::string>& args, const std::filesystem::path& workDir,
                      const std::vector<std::string>& prefix, const std::string& executable, const ToolLimits& limits) {
    std::vector<std::string> command = runnerWords();
    command.insert(command.end(), prefix.begin(), prefix.end());
    command.push_back(executable);
    command.insert(command.end(), args.begin(), args.end());
    return startCommand(std::move(command), workDir, limits, {});
}

std::string toolShellCommand(const std::vector<std::string>& args) {
    std::vector<std::string> words = runnerWords();
    words.push_back(toolExecutable());
    words.insert(words.end(), args.begin(), args.end());
    std::string line;
    for (const std::string& word : words) {
        std::string quoted = "'";
        // A quote inside a word closes the string, adds an escaped quote and reopens it: it's
        // becomes 'it'\''s'.
        for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        line += (line.empty() ? "" : " ") + quoted + "'";
    }
    return line;
}

ToolResult runCommand(const std::vector<std::string>& command, const std::filesystem::path& workDir,
                      const std::vector<std::string>& environment) {
    return finishTool(startCommand(command, workDir, {}, environment));
}

ToolResult finishTool(const StartedTool& started) {
    int status = 0;
    rusage usage{};
    // Tries again when a signal interrupts the wait.
    while (wait4(started.pid, &status, 0, &usage) < 0) {
    }
    ToolResult result;
    // Linux gives ru_maxrss in KiB.
    result.peakResidentBytes = static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;
    // A run ended by SIGTERM (15) gives 143.
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.rawOut = readAndRemove(started.outPath);
    result.out = withLfLineEnds(result.rawOut);
    result.err = withLfLineEnds(readAndRemove(started.errPath));
    return result;
}

ToolResult runTool(const std::vector<std::string>& args, const std::filesystem::path& workDir,
                   const std::vector<std::string>& prefix, const std::string& executable, const ToolLimits& limits) {
    return finishTool(startTool(args, workDir, prefix, executable, limits));
}

}  // namespace unitnames::testing
