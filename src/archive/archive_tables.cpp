/*
 * Checks that both tables fit in the file, loads and decrypts the block table at once, and hands
 * out the hash table in parts. The constructor leaves the stream at the start of the hash table,
 * and nextHashEntries reads on from there. Stream position, count of entries read and cipher state
 * advance together, so nothing else may move the stream in between.
 */
#include "archive/archive_tables.h"

#include <algorithm>
#include <cstring>

#include "common/run_error.h"

namespace unitnames {

namespace {

// Entries of both tables are four 32-bit words.
constexpr std::size_t kEntrySize = 16;

std::uint32_t wordAt(const char* bytes) {
    std::uint32_t word;
    std::memcpy(&word, bytes, 4);  // little-endian, as the tool's platforms
    return word;
}

}  // namespace

ArchiveTables::ArchiveTables(const std::filesystem::path& path, const DeclaredTables& header, const std::string& what)
    : file_(path, std::ios::binary), header_(header) {
    std::error_code unknown;
    const std::uint64_t fileSize = std::filesystem::file_size(path, unknown);
    const auto within = [&](std::uint32_t position, std::uint32_t entries) {
        // Summed in 64 bits, so a large entry count cannot wrap round and pass. If the file's size
        // cannot be read, the table counts as lying beyond the end.
        return !unknown && filePosition(position) + std::uint64_t{entries} * kEntrySize <= fileSize;
    };
    if (!within(header_.hashTablePosition, header_.hashEntries) ||
        !within(header_.blockTablePosition, header_.blockEntries)) {
        throw RunError(what, "damaged: its tables lie beyond the end of the file");
    }
    std::vector<char> bytes(std::size_t{header_.blockEntries} * kEntrySize);
    file_.seekg(static_cast<std::streamoff>(filePosition(header_.blockTablePosition)));
    if (!file_.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
        throw RunError(what, "cannot read its block table");
    }
    // Has to come before the entries are split into words, as the whole table is one encrypted
    // block.
    decryptBlock(bytes.data(), bytes.size(), kBlockTableKey);
    blocks_.reserve(header_.blockEntries);
    for (std::size_t at = 0; at < bytes.size(); at += kEntrySize) {
        const char* entry = bytes.data() + at;
        blocks_.push_back({wordAt(entry), wordAt(entry + 4), wordAt(entry + 8), wordAt(entry + 12)});
    }
    file_.seekg(static_cast<std::streamoff>(filePosition(header_.hashTablePosition)));
}

std::vector<HashEntry> ArchiveTables::nextHashEntries(std::size_t count) {
    // Limits the part to what is left: with 10 entries, 8 of them read, a count of 4 gives 2. At
    // the end it is 0, and the empty read yields an empty list.
    const std::size_t taken = std::min<std::size_t>(count, header_.hashEntries - hashEntriesRead_);
    std::vector<char> bytes(taken * kEntrySize);
    if (!file_.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return {};
    hashEntriesRead_ += static_cast<std::uint32_t>(taken);
    // Continues with the state the previous part left; a whole entry is four words, so no part
    // ends inside a word.
    hashDecryption_.decrypt(bytes.data(), bytes.size());
    std::vector<HashEntry> entries;
    entries.reserve(taken);
    for (std::size_t at = 0; at < bytes.size(); at += kEntrySize) {
        const char* entry = bytes.data() + at;
        // One word holds both fields, the locale in the low half: 0x00000407 gives locale 0x407
        // and platform 0.
        const std::uint32_t localeAndPlatform = wordAt(entry + 8);
        entries.push_back({wordAt(entry), wordAt(entry + 4), static_cast<std::uint16_t>(localeAndPlatform & 0xFFFF),
                           static_cast<std::uint16_t>(localeAndPlatform >> 16), wordAt(entry + 12)});
    }
    return entries;
}

}  // namespace unitnames
