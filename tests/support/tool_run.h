// Runs the built tool as a separate process, as a user would.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace unitnames::testing {

struct ToolResult {
    int exitStatus = -1;  // 128 + the signal when a signal ended it
    std::string out;     // with CR LF line ends read as LF
    std::string rawOut;  // as written
    std::string err;
    std::uint64_t peakResidentBytes = 0;  // of the process, or the runner's
};

// The executable under test: $UNITNAMES_EXE when set, else the one this
// build made.
std::string toolExecutable();

// Whether the tool runs behind $UNITNAMES_RUNNER (such as Wine for the
// Windows executable) rather than natively.
bool underRunner();

// Resource limits for the run, 0 for none.
struct ToolLimits {
    std::uint64_t addressSpaceBytes = 0;
    std::uint64_t cpuSeconds = 0;
    std::uint64_t fileSizeBytes = 0;
};

// A run started and not yet waited for.
struct StartedTool {
    int pid = -1;
    std::string outPath;
    std::string errPath;
};

// Starts `prefix` (such as a command that drops privileges), the executable
// and `args` with `workDir` as the working directory. $UNITNAMES_RUNNER, when
// set, goes in front of everything (for example an emulator).
StartedTool startTool(const std::vector<std::string>& args, const std::filesystem::path& workDir,
                      const std::vector<std::string>& prefix = {}, const std::string& executable = toolExecutable(),
                      const ToolLimits& limits = {});
ToolResult finishTool(const StartedTool& started);

// The tool under test run with `args`, behind $UNITNAMES_RUNNER when set, as
// one line for a shell (each word quoted).
std::string toolShellCommand(const std::vector<std::string>& args);

// Runs `command` (any program, found on the PATH; not behind the runner),
// with `environment` added ("NAME=value"), as startTool and finishTool do.
ToolResult runCommand(const std::vector<std::string>& command, const std::filesystem::path& workDir,
                      const std::vector<std::string>& environment = {});

// startTool, then finishTool.
ToolResult runTool(const std::vector<std::string>& args, const std::filesystem::path& workDir,
                   const std::vector<std::string>& prefix = {}, const std::string& executable = toolExecutable(),
                   const ToolLimits& limits = {});

}  // namespace unitnames::testing
