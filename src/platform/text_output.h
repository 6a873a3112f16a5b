// Text for a person (messages, usage, help, version) on standard output or
// standard error. It is UTF-8, as paths in messages are. A Windows console
// shows text in its own code page, whatever bytes it is given, so there the
// text goes through the console's wide-character interface; a file or a
// pipe gets the UTF-8 bytes on every platform, as scripts and newer tools
// expect. The report never goes this way: its bytes are its own.
#pragma once

#include <string_view>

namespace unitnames::platform {

enum class StandardStream { kOutput, kError };

// Writes all of `utf8`; false when it could not. Safe to call from an
// interrupt handler: it allocates nothing on POSIX systems.
bool writeText(StandardStream stream, std::string_view utf8);

}  // namespace unitnames::platform
