// A check made on the archive file before the archive library opens it. The
// library allocates and clears the hash and block tables at the sizes the
// archive header declares, whatever the file holds: a header of a few bytes
// can ask for gigabytes.
#pragma once

#include <cstdint>
#include <filesystem>

namespace unitnames {

// Finds the archive header where the library will (the first 512-byte
// boundary that holds one, within the first 128 MiB) and throws RunError,
// naming the archive, when it declares a table of more than 2^24 entries, or
// one per 16 bytes of the file where that is more, or both tables together of
// a quarter more than that, or when the end of the file cuts it short.
// Protected maps over-declare their tables (a hash table of 2^24 entries in a
// file of a few hundred bytes), and the library reads them; within this
// bound that costs about 330 MB at the most, where both tables at the bound
// would cost 520. A file without a header is left to the library to refuse.
// Gives the header's place and what it declares of the tables (nothing found
// when the file holds no header: the library refuses it).
struct DeclaredTables {
    bool found = false;
    std::uint64_t headerOffset = 0;  // where the header begins in the file
    std::uint32_t hashEntries = 0;
    std::uint32_t blockEntries = 0;
    // As format 1 reads them: positions from the header's start, 32-bit.
    std::uint32_t hashTablePosition = 0;
    std::uint32_t blockTablePosition = 0;
    std::uint16_t formatVersion = 0;  // as the header says
    std::uint32_t headerSize = 0;     // as the header says
    std::uint16_t sectorSizeShift = 0;
    // Whether a user data block ("MPQ\x1B") or an archive of another
    // family ("MPK\x1A") stands before the header, where the library, when
    // it reads an archive in the format its header names, would look.
    bool otherHeaderBefore = false;
    // Whether the file begins with the map header that the game's editors
    // write ("HM3W" and four zero bytes): the library then reads the archive
    // as the game does, in format 1, and knows no flags the game does not.
    bool mapHeader = false;
};
DeclaredTables checkArchiveHeaderBeforeOpening(const std::filesystem::path& path);

}  // namespace unitnames
