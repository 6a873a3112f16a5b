// The system's error codes, and the words messages give them: both builds
// use the Linux build's words for the same conditions, so that messages read
// alike everywhere.
#pragma once

#include <string>

namespace unitnames::platform {

// The code of the calling thread's last failed system call.
int lastSystemError();

// A code of lastSystemError() in words ("No such file or directory").
std::string describeSystemError(int code);

}  // namespace unitnames::platform
