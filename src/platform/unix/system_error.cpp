/*
 * Reads errno and words its codes; lastSystemError must come before another call changes errno.
 */
#include "platform/system_error.h"

#include <cerrno>
#include <cstring>

namespace unitnames::platform {

int lastSystemError() {
    return errno;
}

std::string describeSystemError(int code) {
    return code != 0 ? std::strerror(code) : "unknown error";
}

}  // namespace unitnames::platform
