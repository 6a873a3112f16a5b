// The one kind of failure the run reports: what it concerns and why it failed,
// printed once by the entry point as "unitnames: <what>: <why>".
#pragma once

#include <filesystem>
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

// A path as messages show it: its bytes as given on Linux, UTF-8 on Windows.
// An empty path shows as "" so that the message keeps a subject.
inline std::string displayPath(const std::filesystem::path& path) {
    if (path.empty()) return "\"\"";
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace unitnames
