// What an armed interruption does, kept where a handler that may only use
// async-signal-safe calls can find it. Shared by the platforms' handlers.
#pragma once

#include <atomic>
#include <cstddef>
#include <filesystem>

namespace unitnames::platform {

struct Interruption {
    static constexpr int kMostFiles = 16;
    struct File {
        std::filesystem::path::value_type path[4096];
        std::atomic<bool> armed;
        bool taken;  // prepared and not yet disarmed
    };
    File files[kMostFiles];
    char message[4096];
    std::atomic<std::size_t> messageLength;
};
extern Interruption interruption;

// What a handler does, with the platform's `remove`: disarms and removes
// every temporary file armed, then, where there was one, writes the message.
// Only async-signal-safe calls.
template <typename Remove, typename Write>
void interrupt(Remove remove, Write write) {
    bool removed = false;
    for (Interruption::File& file : interruption.files) {
        if (file.armed.exchange(false)) {
            remove(file.path);
            removed = true;
        }
    }
    if (removed) write(interruption.message, interruption.messageLength.load());
}

}  // namespace unitnames::platform
