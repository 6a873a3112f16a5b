#include "archive/header_guard.h"

#include <algorithm>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "common/run_error.h"

namespace unitnames {

namespace {

constexpr std::uint32_t kArchiveSignature = 0x1A51504D;  // "MPQ\x1A"
constexpr std::uint32_t kUserDataSignature = 0x1B51504D;  // "MPQ\x1B"
constexpr std::uint32_t kOtherFamilySignature = 0x1A4B504D;  // "MPK\x1A"
constexpr std::string_view kMapHeader("HM3W\0\0\0\0", 8);
constexpr std::uint32_t kHeaderSize = 32;                // of format 1, as maps are read
constexpr std::uint64_t kHeaderAlignment = 0x200;
constexpr std::uint64_t kSearchEnd = 0x08000000;  // the library looks no further
constexpr std::size_t kHashTableSizeOffset = 24;
constexpr std::size_t kBlockTableSizeOffset = 28;
constexpr std::uint32_t kTableSizeMask = 0x0FFFFFFF;
constexpr std::size_t kSearchBlockSize = 0x1000;

std::uint32_t wordAt(const char* bytes) {
    const auto byte = [&](int i) { return std::uint32_t{static_cast<unsigned char>(bytes[i])}; };
    return byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
}

// The most entries one table may declare in an archive file of `fileSize`
// bytes.
std::uint64_t tableEntryLimit(std::uint64_t fileSize) {
    return std::max<std::uint64_t>(std::uint64_t{1} << 24, fileSize / 16);
}

}  // namespace

DeclaredTables checkArchiveHeaderBeforeOpening(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file.seekg(0, std::ios::end)) return {};  // the library says why it cannot open it
    const std::uint64_t fileSize = static_cast<std::uint64_t>(static_cast<std::streamoff>(file.tellg()));
    file.seekg(0);

    // Searched as the library searches: the file is read in blocks into one
    // buffer, and every header position of a block is looked at there. A
    // header that the end of the file cuts short is completed, in that
    // buffer, by bytes of the block before (or by whatever the buffer held):
    // such a header is refused, since what the library would make of it
    // cannot be known.
    std::vector<char> block(kSearchBlockSize, 0);
    const std::uint64_t searchEnd = std::min(fileSize, kSearchEnd);
    bool otherHeaderBefore = false;
    bool mapHeader = false;
    for (std::uint64_t blockStart = 0; blockStart < searchEnd; blockStart += kSearchBlockSize) {
        file.clear();
        file.seekg(static_cast<std::streamoff>(blockStart));
        file.read(block.data(), static_cast<std::streamsize>(block.size()));
        const auto available = static_cast<std::uint64_t>(file.gcount());
        if (blockStart == 0) mapHeader = available >= 8 && std::string_view(block.data(), 8) == kMapHeader;
        for (std::uint64_t at = 0; at < available; at += kHeaderAlignment) {
            const char* header = block.data() + at;
            otherHeaderBefore = otherHeaderBefore || wordAt(header) == kUserDataSignature ||
                                wordAt(header) == kOtherFamilySignature;
            if (wordAt(header) != kArchiveSignature || wordAt(header + 4) < kHeaderSize) continue;
            if (blockStart + at + kHeaderSize > fileSize) {
                throw RunError(displayPath(path), "damaged: the archive header is cut short by the end of the file");
            }
            const std::uint64_t limit = tableEntryLimit(fileSize);
            const auto refuse = [&](const std::string& tables, std::uint64_t entries, std::uint64_t most) {
                throw RunError(displayPath(path), "damaged: the archive header declares " + tables + " of " +
                                                      std::to_string(entries) + " entries, more than the " +
                                                      std::to_string(most) + " an archive of " +
                                                      std::to_string(fileSize) + " bytes may have");
            };
            // The library keeps the low 28 bits of each size only.
            const std::uint32_t hashEntries = wordAt(header + kHashTableSizeOffset) & kTableSizeMask;
            const std::uint32_t blockEntries = wordAt(header + kBlockTableSizeOffset) & kTableSizeMask;
            if (hashEntries > limit) refuse("a hash table", hashEntries, limit);
            if (blockEntries > limit) refuse("a block table", blockEntries, limit);
            const std::uint64_t together = std::uint64_t{hashEntries} + blockEntries;
            if (together > limit + limit / 4) refuse("hash and block tables", together, limit + limit / 4);
            const auto halfAt = [&](std::size_t offset) {
                return static_cast<std::uint16_t>(static_cast<unsigned char>(header[offset]) |
                                                  static_cast<unsigned char>(header[offset + 1]) << 8);
            };
            DeclaredTables tables;
            tables.found = true;
            tables.headerOffset = blockStart + at;
            tables.hashEntries = hashEntries;
            tables.blockEntries = blockEntries;
            tables.hashTablePosition = wordAt(header + 16);
            tables.blockTablePosition = wordAt(header + 20);
            tables.formatVersion = halfAt(12);
            tables.headerSize = wordAt(header + 4);
            tables.sectorSizeShift = halfAt(14);
            tables.otherHeaderBefore = otherHeaderBefore;
            tables.mapHeader = mapHeader;
            return tables;
        }
    }
    return {};
}

}  // namespace unitnames
