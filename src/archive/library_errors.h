// The archive library's errors in words.
#pragma once

#include <string>

namespace unitnames {

// The library reports its own conditions with codes of its own and passes
// the system's on, in the system's words.
std::string describeLibraryError(unsigned long code);

}  // namespace unitnames
