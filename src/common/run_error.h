// The one kind of failure the run reports: what it concerns and why it failed,
// printed once by the entry point as "unitnames: <what>: <why>". A run that
// finds several independent faults (each unit-data member can end early)
// reports them together, one line each.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace unitnames {

class RunError : public std::runtime_error {
public:
    RunError(const std::string& what, const std::string& why)
        : RunError(std::vector<std::string>{what + ": " + why}) {}

    // Each message is "<what>: <why>"; there is at least one.
    explicit RunError(std::vector<std::string> messages)
        : std::runtime_error(messages.at(0)), messages_(std::move(messages)) {}

    const std::vector<std::string>& messages() const { return messages_; }

private:
    std::vector<std::string> messages_;
};

// A path as messages show it: its bytes as given on Linux, UTF-8 on Windows.
// An empty path shows as "" so that the message keeps a subject.
inline std::string displayPath(const std::filesystem::path& path) {
    if (path.empty()) return "\"\"";
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace unitnames
