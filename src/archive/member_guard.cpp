#include "archive/member_guard.h"

#include <StormLib.h>

#include <cstdint>
#include <fstream>

#include "archive/archive_cipher.h"
#include "common/run_error.h"

namespace unitnames {

namespace {

template <typename T>
bool getInfo(void* handle, SFileInfoClass what, T& value) {
    return SFileGetFileInfo(handle, what, &value, sizeof value, nullptr);
}

// The first word of the member's stored data, read from the archive file.
bool readFirstStoredWord(const std::filesystem::path& archivePath, std::uint64_t position, std::uint32_t& word) {
    std::ifstream file(archivePath, std::ios::binary);
    unsigned char bytes[4];
    if (!file.seekg(static_cast<std::streamoff>(position)) || !file.read(reinterpret_cast<char*>(bytes), 4)) {
        return false;
    }
    word = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | std::uint32_t{bytes[3]} << 24;
    return true;
}

// A compressed member stored in sectors begins with a table of sector
// offsets, whose first entry is the table's own length in bytes: a multiple
// of four. The library takes a larger first entry (up to 1 KiB larger) as the
// true length, allocates that many bytes rounded down to whole words and
// reads the unrounded length into them. Returns false for such a table.
bool sectorTableIsSafe(void* archive, void* member, DWORD flags, const std::filesystem::path& archivePath) {
    DWORD size = 0;
    DWORD sectorSize = 0;
    ULONGLONG headerOffset = 0;
    ULONGLONG memberOffset = 0;
    DWORD key = 0;
    if (!getInfo(member, SFileInfoFileSize, size) ||
        !getInfo(archive, SFileMpqSectorSize, sectorSize) || !getInfo(archive, SFileMpqHeaderOffset, headerOffset) ||
        !getInfo(member, SFileInfoByteOffset, memberOffset) || !getInfo(member, SFileInfoEncryptionKey, key)) {
        return true;  // nothing to go on: the library's own checks decide
    }
    if ((flags & MPQ_FILE_COMPRESS_MASK) == 0 || (flags & MPQ_FILE_SINGLE_UNIT) != 0 || size == 0 || sectorSize == 0) {
        return true;  // no sector table
    }
    const bool encrypted = (flags & MPQ_FILE_ENCRYPTED) != 0;
    // Without a key the library derives one that makes the entry exact.
    if (encrypted && key == 0) return true;

    // Archives are read in format 1, where positions are 32-bit.
    const std::uint32_t position = static_cast<std::uint32_t>(headerOffset) + static_cast<std::uint32_t>(memberOffset);
    std::uint32_t firstEntry = 0;
    if (!readFirstStoredWord(archivePath, position, firstEntry)) return true;  // the library reports the short file
    if (encrypted) firstEntry = cipherFirstWord(firstEntry, key - 1);  // the table's key is one below the member's

    std::uint64_t tableLength = (std::uint64_t{size} - 1) / sectorSize + 2;
    tableLength *= 4;
    if ((flags & MPQ_FILE_SECTOR_CRC) != 0) tableLength += 4;
    const bool overruns = firstEntry > tableLength && firstEntry <= tableLength + 0x400 && firstEntry % 4 != 0;
    return !overruns;
}

}  // namespace

void checkMemberBeforeReading(void* archive, void* member, const std::filesystem::path& archivePath,
                              const std::string& what) {
    // Patch files belong to update archives, never to maps. The library
    // trusts the patch header's length field when it reads one and writes it
    // past its buffer.
    DWORD flags = 0;
    if (!getInfo(member, SFileInfoFlags, flags)) return;  // nothing to go on: the library's own checks decide
    if ((flags & MPQ_FILE_PATCH_FILE) != 0) {
        throw RunError(what, "damaged: marked as a patch file, which a map archive cannot hold");
    }
    if (!sectorTableIsSafe(archive, member, flags, archivePath)) {
        throw RunError(what, "damaged: its sector offset table gives a length the table cannot have");
    }
}

}  // namespace unitnames
