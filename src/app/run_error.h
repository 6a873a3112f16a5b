// The one kind of failure the run reports: what it concerns and why it failed,
// printed once by the entry point as "unitnames: <what>: <why>".
#pragma once

#include <stdexcept>
#include <string>

namespace unitnames {

class RunError : public std::runtime_error {
public:
    RunError(std::string what, std::string why, bool showUsage = false)
        : std::runtime_error(what + ": " + why), showUsage_(showUsage) {}

    // The failure may come from how the tool was called, so the usage helps.
    bool showUsage() const { return showUsage_; }

private:
    bool showUsage_;
};

}  // namespace unitnames
