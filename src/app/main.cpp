// unitnames [-o FILE] [--] MAP: lists the unit names, proper names
// and suffixes that a map's unit data sets, with trigger-string references
// resolved, in "out.txt" in the current working directory (or FILE). The
// map is an archive or a folder of its members.
#include <StormLib.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/run.h"
#include "common/run_error.h"

namespace {

// Every failure is reported here, once.
int runAndReport(const unitnames::CommandLine& line) {
    try {
        unitnames::runUnitNames(line.mapPath, line.reportPath);
        return 0;
    } catch (const unitnames::RunError& error) {
        for (const std::string& message : error.messages()) std::cerr << "unitnames: " << message << '\n';
    } catch (const std::bad_alloc&) {
        std::cerr << "unitnames: memory: not enough to complete the run\n";
    } catch (const std::exception& error) {
        std::cerr << "unitnames: " << error.what() << '\n';
    }
    return 1;
}

// Usage errors end with status 2, as grep's and diff's do.
constexpr int kUsageStatus = 2;

int runCommandLine(const std::vector<std::filesystem::path>& arguments) {
    unitnames::CommandLine line;
    try {
        line = unitnames::parseCommandLine(arguments);
    } catch (const unitnames::UsageError& error) {
        std::cerr << "unitnames: " << error.what() << '\n' << unitnames::kUsage;
        return kUsageStatus;
    } catch (const std::exception&) {
        // Windows: an argument that is not valid UTF-16 has no UTF-8 form.
        std::cerr << "unitnames: arguments: cannot be read as text\n" << unitnames::kUsage;
        return kUsageStatus;
    }
    switch (line.action) {
        case unitnames::CommandLine::Action::kNothing: return 0;  // nothing asked, nothing done
        case unitnames::CommandLine::Action::kHelp: std::cout << unitnames::kUsage << '\n' << unitnames::kHelp; break;
        case unitnames::CommandLine::Action::kVersion:
            std::cout << "unitnames " UNITNAMES_VERSION "\narchive library: StormLib " STORMLIB_VERSION_STRING "\n";
            break;
        case unitnames::CommandLine::Action::kReport: return runAndReport(line);
    }
    std::cout.flush();
    return std::cout ? 0 : 1;
}

}  // namespace

#ifdef _WIN32
// The arguments as UTF-16, so that a path in any language reaches the archive
// library whole, not only the characters of the system's code page.
int wmain(int argc, wchar_t** argv) {
#else
// The arguments' bytes go to the archive library unchanged.
int main(int argc, char** argv) {
#endif
    return runCommandLine(std::vector<std::filesystem::path>(argv + std::min(argc, 1), argv + argc));
}
