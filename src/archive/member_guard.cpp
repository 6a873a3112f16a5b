#include "archive/member_guard.h"

#include <StormLib.h>

#include <array>
#include <cstring>
#include <fstream>

#include "common/run_error.h"

namespace unitnames {

namespace {

// The part of the format's cipher table that mixes the key of a data block.
std::array<std::uint32_t, 0x100> makeBlockKeyTable() {
    std::array<std::uint32_t, 0x100> table{};
    std::uint32_t seed = 0x00100001;
    for (std::uint32_t index = 0; index < 0x100; ++index) {
        // Five values per index; the block cipher uses the fifth.
        for (int round = 0; round < 5; ++round) {
            seed = (seed * 125 + 3) % 0x2AAAAB;
            const std::uint32_t high = (seed & 0xFFFF) << 16;
            seed = (seed * 125 + 3) % 0x2AAAAB;
            if (round == 4) table[index] = high | (seed & 0xFFFF);
        }
    }
    return table;
}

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

const std::array<std::uint32_t, 0x100>& blockKeyTable() {
    static const std::array<std::uint32_t, 0x100> table = makeBlockKeyTable();
    return table;
}

}  // namespace

std::uint32_t cipherFirstWord(std::uint32_t word, std::uint32_t key) {
    const std::uint32_t mixedKey = 0xEEEEEEEE + blockKeyTable()[key & 0xFF];
    return word ^ (key + mixedKey);
}

void decryptBlock(char* bytes, std::size_t length, std::uint32_t key) {
    const std::array<std::uint32_t, 0x100>& table = blockKeyTable();
    std::uint32_t mixedKey = 0xEEEEEEEE;
    for (std::size_t at = 0; at + 4 <= length; at += 4) {
        mixedKey += table[key & 0xFF];
        std::uint32_t word;
        std::memcpy(&word, bytes + at, 4);  // the format's words are little-endian, as are the tool's platforms
        word ^= key + mixedKey;
        std::memcpy(bytes + at, &word, 4);
        key = ((~key << 0x15) + 0x11111111) | (key >> 0x0B);
        mixedKey = word + mixedKey + (mixedKey << 5) + 3;
    }
}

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
