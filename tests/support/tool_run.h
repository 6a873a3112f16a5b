// Runs the built tool as a separate process, as a user would.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace unitnames::testing {

struct ToolResult {
    int exitStatus = -1;  // 128 + the signal when a signal ended it
    std::string out;
    std::string err;
};

// The executable under test: $UNITNAMES_EXE when set, else the one this
// build made.
std::string toolExecutable();

// Whether the tool runs behind $UNITNAMES_RUNNER (such as Wine for the
// Windows executable) rather than natively.
bool underRunner();

// Runs `prefix` (such as a command that drops privileges), the executable and
// `args` with `workDir` as the working directory. $UNITNAMES_RUNNER, when set,
// goes in front of everything (for example an emulator).
ToolResult runTool(const std::vector<std::string>& args, const std::filesystem::path& workDir,
                   const std::vector<std::string>& prefix = {}, const std::string& executable = toolExecutable());

}  // namespace unitnames::testing
