/*
 * Gives the thread's last error code as an int and turns such codes into fixed phrases, several
 * codes sharing one. lastSystemError must come before any other system call, which may replace the
 * code.
 */
#include "platform/system_error.h"

#include <windows.h>

#include <string>

namespace unitnames::platform {

int lastSystemError() {
    return static_cast<int>(GetLastError());
}

// In the Linux build's words for the same conditions.
std::string describeSystemError(int code) {
    switch (static_cast<DWORD>(code)) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        // A name Windows does not allow can belong to no file, so it reads as missing.
        case ERROR_INVALID_NAME: return "No such file or directory";
        case ERROR_ACCESS_DENIED: return "Permission denied";
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return "No space left on device";
        case ERROR_FILE_TOO_LARGE: return "File too large";
        case ERROR_WRITE_FAULT:
        case ERROR_READ_FAULT:
        case ERROR_CRC:
        case ERROR_GEN_FAILURE: return "Input/output error";
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY: return "Cannot allocate memory";
        case ERROR_INVALID_PARAMETER: return "Invalid argument";
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_USER_MAPPED_FILE: return "in use by another program";
        // Codes without a phrase keep their number: 1 gives "system error 1".
        default: return "system error " + std::to_string(code);
    }
}

}  // namespace unitnames::platform
