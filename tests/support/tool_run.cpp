#include "support/tool_run.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace unitnames::testing {

namespace {

// Messages may end their lines as the platform does: compare them as LF.
std::string readAndRemove(const std::filesystem::path& path) {
    std::string text;
    {
        std::ifstream in(path, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::filesystem::remove(path);
    for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
    return text;
}

}  // namespace

bool underRunner() {
    const char* runner = std::getenv("UNITNAMES_RUNNER");
    return runner != nullptr && *runner != '\0';
}

std::string toolExecutable() {
    if (const char* exe = std::getenv("UNITNAMES_EXE"); exe != nullptr && *exe != '\0') return exe;
    return UNITNAMES_EXE;
}

ToolResult runTool(const std::vector<std::string>& args, const std::filesystem::path& workDir,
                   const std::vector<std::string>& prefix, const std::string& executable) {
    std::vector<std::string> command;
    if (const char* runner = std::getenv("UNITNAMES_RUNNER"); runner != nullptr) {
        std::istringstream words(runner);
        for (std::string word; words >> word;) command.push_back(word);
    }
    command.insert(command.end(), prefix.begin(), prefix.end());
    command.push_back(executable);
    command.insert(command.end(), args.begin(), args.end());

    std::vector<char*> argv;
    for (std::string& word : command) argv.push_back(word.data());
    argv.push_back(nullptr);

    // The captured output lies outside the working directory, which the
    // tests inspect.
    const std::string stem = (std::filesystem::temp_directory_path() / "unitnames-run-").string() +
                             std::to_string(getpid());
    const std::string outPath = stem + ".out";
    const std::string errPath = stem + ".err";

    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || chdir(workDir.c_str()) != 0) _exit(126);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
    }
    ToolResult result;
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = readAndRemove(outPath);
    result.err = readAndRemove(errPath);
    return result;
}

}  // namespace unitnames::testing
