// What an armed interruption does, kept where a handler that may only use
// async-signal-safe calls can find it. Shared by the platforms' handlers.
#pragma once

#include <atomic>
#include <cstddef>
#include <filesystem>

namespace unitnames::platform {

struct Interruption {
    std::filesystem::path::value_type temporaryPath[4096];
    char message[4096];
    std::size_t messageLength;
    std::atomic<bool> armed;
};
extern Interruption interruption;

}  // namespace unitnames::platform
