// Checks made on a member before the archive library reads it, for damage
// that the library itself does not survive: it trusts a length it finds in the
// member and writes past its own buffer. Such a member is reported as damaged
// and left unread.
#pragma once

#include <filesystem>
#include <string>

namespace unitnames {

// Throws RunError, naming `what`, when the member behind `member` (a library
// file handle of the open archive `archive`, stored in the file at
// `archivePath`) is one the library cannot read safely.
void checkMemberBeforeReading(void* archive, void* member, const std::filesystem::path& archivePath,
                              const std::string& what);

}  // namespace unitnames
