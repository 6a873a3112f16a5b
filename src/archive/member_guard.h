// Checks made on a member before the archive library reads it, for damage
// that the library itself does not survive: it trusts a length it finds in the
// member and writes past its own buffer. Such a member is reported as damaged
// and left unread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace unitnames {

// Throws RunError, naming `what`, when the member behind `member` (a library
// file handle of the open archive `archive`, stored in the file at
// `archivePath`) is one the library cannot read safely.
void checkMemberBeforeReading(void* archive, void* member, const std::filesystem::path& archivePath,
                              const std::string& what);

// The format's cipher applied to the first 32-bit word of a block encrypted
// with `key`; applying it twice gives the word back.
std::uint32_t cipherFirstWord(std::uint32_t word, std::uint32_t key);

// Decrypts the whole 32-bit little-endian words of `bytes` in place, as a
// block encrypted with `key`; bytes after the last whole word stay as they
// are.
void decryptBlock(char* bytes, std::size_t length, std::uint32_t key);

}  // namespace unitnames
