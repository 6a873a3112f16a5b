/*
 * Fills the slots an interrupt handler reads: prepareInterruption takes a free slot,
 * armInterruption arms it, and disarming frees it for reuse. One message serves all slots, so the
 * latest replaces the former.
 */
#include "platform/interrupts.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "platform/interruption.h"

namespace unitnames::platform {

Interruption interruption;

int prepareInterruption(const std::filesystem::path& temporary, const std::string& message) {
    const auto& native = temporary.native();
    Interruption::File* files = interruption.files;
    Interruption::File* free = std::find_if(files, files + Interruption::kMostFiles,
                                            [](const Interruption::File& file) { return !file.taken; });
    // A path needs room for its closing zero, so 4095 units fit and 4096 do not; a message goes by
    // its length and may fill all 4096 bytes.
    if (free == files + Interruption::kMostFiles || native.size() >= std::size(free->path) ||
        message.size() > sizeof interruption.message) {
        return -1;
    }
    std::copy(native.begin(), native.end(), free->path);
    free->path[native.size()] = 0;
    free->taken = true;
    setInterruptionMessage(message);
    return static_cast<int>(free - files);
}

void armInterruption(int place, bool armed) {
    if (place < 0) return;
    Interruption::File& file = interruption.files[place];
    file.armed = armed;
    // Freed only once disarmed, so a reused slot is not armed while its path is copied.
    if (!armed) file.taken = false;
}

void setInterruptionMessage(const std::string& message) {
    if (message.size() > sizeof interruption.message) return;
    // Not while a handler may read it: the length says how much is whole.
    interruption.messageLength = 0;
    std::memcpy(interruption.message, message.data(), message.size());
    interruption.messageLength = message.size();
}

}  // namespace unitnames::platform
