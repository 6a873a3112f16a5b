// The command line: options first, then the map's path; what follows the map
// is not read.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/run.h"
#include "report/report_format.h"

namespace unitnames {

struct CommandLine {
    enum class Action { kNothing, kReport, kHelp, kVersion };
    Action action = Action::kNothing;
    std::filesystem::path mapPath;  // an archive or a folder
    RunOptions run;
};

// How the tool was called wrongly: the option concerned and why.
class UsageError : public std::runtime_error {
public:
    UsageError(const std::string& option, const std::string& why) : std::runtime_error(option + ": " + why) {}
};

// `arguments` without the program's name. Throws UsageError.
CommandLine parseCommandLine(const std::vector<std::filesystem::path>& arguments);

// The usage lines, and the whole help.
extern const char* const kUsage;
extern const char* const kHelp;

}  // namespace unitnames
