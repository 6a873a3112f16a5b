// The tool's run from its command line: the platform's entry point
// (src/platform/*/main.cpp) takes the arguments in the platform's own form
// and hands them here.
#pragma once

#include <filesystem>
#include <vector>

namespace unitnames {

// `arguments` without the program's name; gives the exit status.
int runCommandLine(const std::vector<std::filesystem::path>& arguments);

}  // namespace unitnames
