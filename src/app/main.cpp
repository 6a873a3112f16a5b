// unitnames [-o FILE] [-f FORMAT] [-l CODE] [--] MAP: lists the unit names,
// proper names and suffixes that a map's unit data sets, with trigger-string
// references resolved (in the default texts or a language's), in "out.txt"
// in the current working directory (or FILE). The map is an archive or a
// folder of its members.
#include "app/main.h"

#include <StormLib.h>

#include <new>
#include <string>

#include "app/command_line.h"
#include "app/run.h"
#include "common/run_error.h"
#include "platform/text_output.h"

namespace unitnames {

namespace {

using platform::StandardStream;

// Messages and usage go to standard error, each once.
void tell(const std::string& text) {
    platform::writeText(StandardStream::kError, text);
}

// A report that lists problems to see to (-f check) ends with a status of
// its own, so that a build or a hook can stop on it: neither a failure (1)
// nor a wrong command line (2).
constexpr int kProblemsListedStatus = 3;

// Every failure is reported here, once.
int runAndReport(const CommandLine& line) {
    try {
        std::string notices;
        const RunOutcome outcome = runUnitNames(line.mapPath, line.run);
        for (const std::string& notice : outcome.notices) notices += "unitnames: " + notice + "\n";
        if (!notices.empty()) tell(notices);
        return outcome.problemsListed ? kProblemsListedStatus : 0;
    } catch (const RunError& error) {
        std::string messages;
        for (const std::string& message : error.messages()) messages += "unitnames: " + message + "\n";
        tell(messages);
    } catch (const std::bad_alloc&) {
        tell("unitnames: memory: not enough to complete the run\n");
    } catch (const std::exception& error) {
        tell(std::string("unitnames: ") + error.what() + "\n");
    }
    return 1;
}

// Usage errors end with status 2, as grep's and diff's do.
constexpr int kUsageStatus = 2;

}  // namespace

int runCommandLine(const std::vector<std::filesystem::path>& arguments) {
    CommandLine line;
    try {
        line = parseCommandLine(arguments);
    } catch (const UsageError& error) {
        tell(std::string("unitnames: ") + error.what() + "\n" + kUsage);
        return kUsageStatus;
    } catch (const std::exception&) {
        // Windows: an argument that is not valid UTF-16 has no UTF-8 form.
        tell(std::string("unitnames: arguments: cannot be read as text\n") + kUsage);
        return kUsageStatus;
    }
    switch (line.action) {
        case CommandLine::Action::kNothing: return 0;  // nothing asked, nothing done
        case CommandLine::Action::kHelp:
            return platform::writeText(StandardStream::kOutput, std::string(kUsage) + "\n" + kHelp) ? 0 : 1;
        case CommandLine::Action::kVersion:
            return platform::writeText(StandardStream::kOutput, "unitnames " UNITNAMES_VERSION
                                                                "\narchive library: StormLib " STORMLIB_VERSION_STRING
                                                                "\n")
                       ? 0
                       : 1;
        case CommandLine::Action::kReport: return runAndReport(line);
    }
    return 0;
}

}  // namespace unitnames
