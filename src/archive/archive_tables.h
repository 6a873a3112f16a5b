// An archive's hash and block tables as the game reads them (format 1:
// positions from the header's start, 32-bit), read straight from the file,
// apart from the archive library, to check what the library wrote.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "archive/archive_cipher.h"
#include "archive/header_guard.h"

namespace unitnames {

struct HashEntry {
    std::uint32_t nameA;
    std::uint32_t nameB;
    std::uint16_t locale;
    std::uint16_t platform;
    std::uint32_t blockIndex;  // of the block table; past its end in an empty or deleted entry
};

struct BlockEntry {
    std::uint32_t offset;  // of the stored bytes, from the header's start
    std::uint32_t storedSize;
    std::uint32_t size;
    std::uint32_t flags;
    bool operator==(const BlockEntry&) const = default;
};

class ArchiveTables {
public:
    // Reads the block table of the archive whose header `header` describes,
    // in the file at `path`. Throws RunError, naming `what`, when a table
    // lies beyond the end of the file.
    ArchiveTables(const std::filesystem::path& path, const DeclaredTables& header, const std::string& what);

    const DeclaredTables& header() const { return header_; }
    const std::vector<BlockEntry>& blocks() const { return blocks_; }
    // The next entries of the hash table, in order, up to `count`; none at
    // its end.
    std::vector<HashEntry> nextHashEntries(std::size_t count);
    // Where a position from the header's start lies in the file.
    std::uint64_t filePosition(std::uint32_t position) const {
        return static_cast<std::uint32_t>(header_.headerOffset + position);
    }

private:
    std::ifstream file_;
    DeclaredTables header_;
    std::vector<BlockEntry> blocks_;
    std::uint32_t hashEntriesRead_ = 0;
    BlockDecryption hashDecryption_{kHashTableKey};
};

}  // namespace unitnames
