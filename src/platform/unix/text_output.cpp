/*
 * Writes a text whole with unbuffered write calls, which a signal handler may use too.
 */
#include "platform/text_output.h"

#include <unistd.h>

#include <cerrno>

namespace unitnames::platform {

bool writeText(StandardStream stream, std::string_view utf8) {
    const int descriptor = stream == StandardStream::kOutput ? STDOUT_FILENO : STDERR_FILENO;
    while (!utf8.empty()) {
        const ssize_t written = write(descriptor, utf8.data(), utf8.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        // A pipe may take part of the text; the rest goes in the next round.
        utf8.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace unitnames::platform
