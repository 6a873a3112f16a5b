/*
 * Words an error code for the messages of failed runs: archive conditions get a phrase here, other
 * codes the system's description.
 */
#include "archive/library_errors.h"

#include <StormLib.h>

#include "platform/system_error.h"

namespace unitnames {

std::string describeLibraryError(unsigned long code) {
    switch (code) {
        case ERROR_BAD_FORMAT: return "not an MPQ archive";
        // Also set by the guard around SCompDecompress for a sector it turns down.
        case ERROR_FILE_CORRUPT: return "the archive's data is damaged";
        case ERROR_HANDLE_EOF: return "the archive file ends before its data";
        case ERROR_CHECKSUM_ERROR: return "a sector checksum does not match";
        case ERROR_UNKNOWN_FILE_KEY: return "the member's encryption key cannot be found";
        case ERROR_FILE_INCOMPLETE: return "part of the member is missing from the archive";
        case ERROR_AVI_FILE: return "an AVI video, not an MPQ archive";
        // Plain system errors land here too, such as the int from a failed close in copyArchive,
        // which this cast restores.
        default: return platform::describeSystemError(static_cast<int>(code));
    }
}

}  // namespace unitnames
