#include "archive/archive_writing.h"

#include <StormLib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <set>
#include <tuple>
#include <utility>

#include "archive/archive_cipher.h"
#include "archive/archive_tables.h"
#include "archive/library_errors.h"
#include "archive/library_calls.h"
#include "archive/library_signing.h"
#include "archive/map_archive.h"
#include "archive/member_guard.h"
#include "common/run_error.h"
#include "platform/input_file.h"

namespace unitnames {

namespace {

constexpr std::size_t kCopyStep = std::size_t{1} << 20;
// Where format 1's header keeps its own size and its format.
constexpr std::size_t kHeaderSizeAt = 4;
constexpr std::size_t kFormatVersionAt = 12;
constexpr std::uint32_t kFormatOneHeaderSize = 32;

// The members the library writes anew itself whenever it writes an
// archive.
constexpr std::array<const char*, 3> kLibraryMembers = {"(listfile)", "(attributes)", "(signature)"};

// A member as the hash table knows it.
struct StoredName {
    std::uint32_t nameA;
    std::uint32_t nameB;
    std::uint16_t locale;
    bool operator<(const StoredName& other) const {
        return std::tie(nameA, nameB, locale) < std::tie(other.nameA, other.nameB, other.locale);
    }
};

StoredName storedName(std::string_view name, std::uint16_t locale) {
    return {hashMemberName(name, NameHash::kNameA), hashMemberName(name, NameHash::kNameB), locale};
}

// Whether the two files hold the same bytes in [from, from + count), as far
// as the first holds them.
bool sameBytes(std::ifstream& first, std::ifstream& second, std::uint64_t firstSize, std::uint64_t from,
               std::uint64_t count) {
    if (from >= firstSize) return true;
    count = std::min(count, firstSize - from);
    std::vector<char> a(std::min<std::uint64_t>(count, kCopyStep));
    std::vector<char> b(a.size());
    first.clear();
    second.clear();
    first.seekg(static_cast<std::streamoff>(from));
    second.seekg(static_cast<std::streamoff>(from));
    while (count > 0) {
        const auto step = static_cast<std::streamsize>(std::min<std::uint64_t>(count, a.size()));
        if (!first.read(a.data(), step) || !second.read(b.data(), step) ||
            std::memcmp(a.data(), b.data(), static_cast<std::size_t>(step)) != 0) {
            return false;
        }
        count -= static_cast<std::uint64_t>(step);
    }
    return true;
}

}  // namespace

ArchiveWriting::ArchiveWriting(std::filesystem::path archive, std::filesystem::path output)
    : archive_(std::move(archive)), output_(std::move(output)) {
    header_ = checkArchiveHeaderBeforeOpening(archive_);
    copy_ = std::make_unique<ReplacedFile>(
        output_, "unitnames: " + displayPath(output_) + ": interrupted before the translated map was written; left as it was\n");
    // The output keeps its permissions where it is replaced.
    std::error_code unknown;
    const std::filesystem::file_status status = std::filesystem::status(output_, unknown);
    if (!unknown && std::filesystem::is_regular_file(status)) {
        std::filesystem::permissions(copy_->temporaryPath(), status.permissions(), unknown);
    }
}

ArchiveWriting::~ArchiveWriting() {
    // The copy is removed with its temporary file, once the library let it
    // go.
    if (library_ != nullptr) SFileCloseArchive(library_);
}

void ArchiveWriting::refuse(const std::string& why) const {
    throw RunError(displayPath(archive_), "cannot write the translated map: " + why + "; nothing is written");
}

void ArchiveWriting::failOutput(const std::string& why) const {
    throw RunError(displayPath(output_), why + "; left as it was");
}

void ArchiveWriting::copyArchive(bool asFormatOne) {
    platform::InputFile archive;
    std::string why;
    if (!archive.open(archive_, why)) refuse("cannot open it again: " + why);
    const bool laterFormat =
        asFormatOne && header_.found && (header_.formatVersion != 0 || header_.headerSize != kFormatOneHeaderSize);
    std::vector<char> step(kCopyStep);
    for (std::uint64_t at = 0;;) {
        const long got = archive.read(step.data(), step.size(), why);
        if (got < 0) refuse("cannot read it: " + why);
        if (got == 0) break;
        const auto count = static_cast<std::size_t>(got);
        if (laterFormat) {
            const auto setByte = [&](std::uint64_t position, unsigned char value) {
                if (position >= at && position < at + count) step[position - at] = static_cast<char>(value);
            };
            for (std::uint64_t byte = 0; byte < 4; ++byte) {
                setByte(header_.headerOffset + kHeaderSizeAt + byte, (kFormatOneHeaderSize >> (8 * byte)) & 0xFF);
            }
            setByte(header_.headerOffset + kFormatVersionAt, 0);
            setByte(header_.headerOffset + kFormatVersionAt + 1, 0);
        }
        if (const std::optional<std::string> failed = copy_->write({step.data(), count})) failOutput(*failed);
        at += count;
    }
    int error = 0;
    if (!copy_->close(error)) failOutput("cannot write: " + describeLibraryError(static_cast<unsigned long>(error)));
}

void ArchiveWriting::openForWriting() {
    if (library_ != nullptr) return;
    // Where the library would read the archive otherwise than the game: a
    // block it would take for the archive's start before the header the
    // game reads.
    if (!header_.found || (header_.otherHeaderBefore && !header_.mapHeader)) {
        refuse("the archive library would read another archive in it than the game does");
    }
    // Maps are read as format 1, whatever later format their header claims.
    copyArchive(true);
    const std::filesystem::path& copy = copy_->temporaryPath();

    // The library reads the list of names and the attributes when it opens
    // an archive for writing, without the checks the tool makes of what it
    // reads: they are made first.
    HANDLE reading = nullptr;
    if (!SFileOpenArchive(copy.c_str(), 0, STREAM_FLAG_READ_ONLY | MPQ_OPEN_NO_LISTFILE | MPQ_OPEN_NO_ATTRIBUTES,
                          &reading)) {
        refuse("the archive library cannot open it: " + describeLibraryError(GetLastError()));
    }
    try {
        for (const char* name : kLibraryMembers) {
            HANDLE member = nullptr;
            if (!SFileOpenFileEx(reading, name, SFILE_OPEN_FROM_MPQ, &member)) continue;
            try {
                if (SFileGetFileSize(member, nullptr) > MapSource::kMemberSizeLimit) {
                    throw RunError(name, "too large: it passes the limit of " +
                                             std::to_string(MapSource::kMemberSizeLimit >> 20) + " MiB for a member");
                }
                checkMemberBeforeReading(reading, member, copy, name);
            } catch (...) {
                SFileCloseFile(member);
                throw;
            }
            SFileCloseFile(member);
        }
    } catch (const RunError& error) {
        SFileCloseArchive(reading);
        refuse(error.messages().front());
    }
    SFileCloseArchive(reading);

    HANDLE library = nullptr;
    if (!SFileOpenArchive(copy.c_str(), 0, 0, &library)) {
        refuse("the archive library cannot open it for writing: " + describeLibraryError(GetLastError()));
    }
    library_ = library;
    completeLibrarySigning();
    // Protected maps hide their tables in ways the game reads past and the
    // library takes for damage; it writes no such archive.
    if ((fileInfo<DWORD>(library_, SFileMpqFlags) & MPQ_FLAG_READ_ONLY) != 0) {
        refuse("the archive library takes its tables for damaged or protected ones, and writes no such archive");
    }
}

void ArchiveWriting::write(const std::string& name, std::uint16_t locale, std::string bytes, bool replacing) {
    openForWriting();
    DWORD flags = MPQ_FILE_COMPRESS;
    ULONGLONG fileTime = 0;
    if (replacing) {
        // Opened by its name first: the library names a member only when it
        // is opened by it, and replaces only a member it has a name for.
        HANDLE member = nullptr;
        bool opened;
        {
            const LocaleForOpening opening(locale);
            opened = SFileOpenFileEx(library_, name.c_str(), SFILE_OPEN_FROM_MPQ, &member);
        }
        if (!opened) refuse("the archive library cannot find " + name + ": " + describeLibraryError(GetLastError()));
        const bool sameLocale = fileInfo<DWORD>(member, SFileInfoLocale) == locale;
        // A member stored encrypted, or in one unit (in an archive that is
        // no map of the game's, which knows no such members), stays so.
        flags |= fileInfo<DWORD>(member, SFileInfoFlags) & (MPQ_FILE_ENCRYPTED | MPQ_FILE_FIX_KEY | MPQ_FILE_SINGLE_UNIT);
        fileTime = fileInfo<ULONGLONG>(member, SFileInfoFileTime);
        SFileCloseFile(member);
        if (!sameLocale) refuse("the archive library cannot find " + name + " under its locale");
        flags |= MPQ_FILE_REPLACEEXISTING;
    }
    HANDLE file = nullptr;
    const bool created =
        SFileCreateFile(library_, name.c_str(), fileTime, static_cast<DWORD>(bytes.size()), locale, flags, &file);
    // The library says it made a member without one where the archive
    // would pass the 4 GiB that format 1 can hold.
    if (created && file == nullptr) refuse("it would pass the 4 GiB that an archive of format 1 can hold");
    if (!created) {
        const DWORD error = GetLastError();
        if (error == ERROR_DISK_FULL) refuse("its tables have no room for another member");
        if (error == ERROR_ACCESS_DENIED) {
            refuse("the archive library takes its tables for damaged or protected ones, and writes no such archive");
        }
        refuse("the archive library cannot add " + name + ": " + describeLibraryError(error));
    }
    const bool wrote = bytes.empty() ||
                       SFileWriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), MPQ_COMPRESSION_ZLIB);
    const DWORD error = wrote ? 0 : GetLastError();
    if (!SFileFinishFile(file) && wrote) failOutput("cannot write: " + describeLibraryError(GetLastError()));
    if (!wrote) failOutput("cannot write: " + describeLibraryError(error));
    written_.push_back({name, locale, std::move(bytes)});
}

void ArchiveWriting::replace(const MemberPlace& place, std::string bytes) {
    write(place.name, place.locale, std::move(bytes), true);
}

std::string ArchiveWriting::add(const std::string& name, std::string bytes) {
    write(name, 0, std::move(bytes), false);
    return name;
}

void ArchiveWriting::check() {
    const std::filesystem::path& copy = copy_->temporaryPath();
    const DeclaredTables written = checkArchiveHeaderBeforeOpening(copy);
    if (!written.found || written.headerOffset != header_.headerOffset ||
        written.sectorSizeShift != header_.sectorSizeShift || written.hashEntries != header_.hashEntries) {
        refuse("the archive library wrote it with another header");
    }
    std::ifstream archiveFile(archive_, std::ios::binary);
    std::ifstream copyFile(copy, std::ios::binary);
    std::error_code unknown;
    const std::uint64_t archiveSize = std::filesystem::file_size(archive_, unknown);
    if (unknown || !sameBytes(archiveFile, copyFile, archiveSize, 0, header_.headerOffset)) {
        refuse("the archive library changed the bytes before its header");
    }

    // Every member of the archive that the tool did not write, by the
    // entries of its hash table: the same entry in the copy, pointing to the
    // same stored bytes in the same place.
    const std::string what = displayPath(archive_);
    ArchiveTables before(archive_, header_, what);
    ArchiveTables after(copy, written, what);
    std::set<StoredName> changed;
    for (const Written& member : written_) changed.insert(storedName(member.name, member.locale));
    std::set<std::pair<std::uint32_t, std::uint32_t>> libraryMembers;
    for (const char* name : kLibraryMembers) {
        libraryMembers.insert({hashMemberName(name, NameHash::kNameA), hashMemberName(name, NameHash::kNameB)});
    }
    const auto isChanged = [&](const HashEntry& entry) {
        return changed.count({entry.nameA, entry.nameB, entry.locale}) != 0 ||
               libraryMembers.count({entry.nameA, entry.nameB}) != 0;
    };
    // The flags the game, and the library, read in a map of the game's: the
    // library drops the others when it writes one.
    const std::uint32_t knownFlags = header_.mapHeader ? MPQ_FILE_VALID_FLAGS_W3X : MPQ_FILE_VALID_FLAGS;
    const auto asRead = [&](BlockEntry block) {
        block.flags &= knownFlags;
        return block;
    };
    std::vector<std::pair<std::uint64_t, std::uint64_t>> kept;  // the stored bytes of the members kept
    constexpr std::size_t kEntriesAtATime = 4096;
    for (;;) {
        const std::vector<HashEntry> entriesBefore = before.nextHashEntries(kEntriesAtATime);
        const std::vector<HashEntry> entriesAfter = after.nextHashEntries(kEntriesAtATime);
        if (entriesBefore.size() != entriesAfter.size()) refuse("the archive library wrote another hash table");
        if (entriesBefore.empty()) break;
        for (std::size_t i = 0; i < entriesBefore.size(); ++i) {
            const HashEntry& old = entriesBefore[i];
            const HashEntry& now = entriesAfter[i];
            const bool wasLive = old.blockIndex < before.blocks().size();
            const bool isLive = now.blockIndex < after.blocks().size();
            const bool sameName = old.nameA == now.nameA && old.nameB == now.nameB && old.locale == now.locale &&
                                  old.platform == now.platform;
            if (wasLive && !isChanged(old)) {
                const BlockEntry& block = before.blocks()[old.blockIndex];
                if (!isLive || !sameName || asRead(after.blocks()[now.blockIndex]) != asRead(block)) {
                    refuse("the archive library did not keep every other member as it was");
                }
                kept.emplace_back(before.filePosition(block.offset), block.storedSize);
            } else if (isLive && !isChanged(now)) {
                refuse("the archive library added a member the tool did not write");
            } else if (!wasLive && !isLive && (!sameName || old.blockIndex != now.blockIndex)) {
                // An empty entry ends the search for a name where a deleted
                // one goes on: the members found past it must stay found.
                refuse("the archive library did not keep its hash table as it was");
            }
        }
    }
    std::sort(kept.begin(), kept.end());
    for (const auto& [position, size] : kept) {
        if (!sameBytes(archiveFile, copyFile, archiveSize, position, size)) {
            refuse("the archive library did not keep every other member's stored bytes");
        }
    }

    // Each member written, read back as the tool reads archives.
    MapArchive reader(copy);
    for (const Written& member : written_) {
        std::optional<MemberLoad> load = reader.openStoredMember({member.name, member.name, member.locale, {}});
        if (!load) refuse("the archive library did not store " + member.name);
        load->load();
        if (load->bytes()->view() != member.bytes) refuse(member.name + " does not read back as written");
    }
}

void ArchiveWriting::finish() {
    if (library_ == nullptr) {
        // Nothing written: the archive, as it is.
        copyArchive(false);
    } else {
        const bool closed = SFileCloseArchive(library_);
        const DWORD error = closed ? 0 : GetLastError();
        library_ = nullptr;
        if (!closed) failOutput("cannot write: " + describeLibraryError(error));
        try {
            check();
        } catch (const RunError& error) {
            const std::string& message = error.messages().front();
            if (message.ends_with("; nothing is written")) throw;
            // The copy could not be read back as the tool reads archives.
            refuse("it does not read back: " + message);
        }
    }
    if (const std::optional<std::string> why = copy_->commit()) failOutput(*why);
}

}  // namespace unitnames
