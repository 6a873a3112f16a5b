#include "platform/interrupts.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "platform/interruption.h"

namespace unitnames::platform {

Interruption interruption;

bool prepareInterruption(const std::filesystem::path& temporary, const std::string& message) {
    const auto& native = temporary.native();
    if (native.size() >= std::size(interruption.temporaryPath) || message.size() > sizeof interruption.message) {
        return false;
    }
    std::copy(native.begin(), native.end(), interruption.temporaryPath);
    interruption.temporaryPath[native.size()] = 0;
    std::memcpy(interruption.message, message.data(), message.size());
    interruption.messageLength = message.size();
    return true;
}

void armInterruption(bool armed) {
    interruption.armed = armed;
}

}  // namespace unitnames::platform
