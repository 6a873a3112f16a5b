#include "archive/map_archive.h"

#include <StormLib.h>

// The archive library's own bzip2 where it is built from its sources, the
// system's (which it uses too) elsewhere.
#ifdef UNITNAMES_BUNDLED_STORMLIB
#define BZ_EXPORT
#include "bzip2/bzlib.h"
#else
#include <bzlib.h>
#endif

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <set>
#include <string>
#include <utility>

#include "archive/archive_cipher.h"
#include "archive/archive_writing.h"
#include "archive/header_guard.h"
#include "archive/library_errors.h"
#include "archive/library_calls.h"
#include "archive/member_guard.h"
#include "common/run_error.h"

namespace unitnames {


void MapArchive::Closer::operator()(void* handle) const {
    SFileCloseArchive(handle);
}

MapArchive::MapArchive(std::filesystem::path archivePath) : MapSource(std::move(archivePath)) {
    // Read-only: the tool never writes to a map, and maps are often read-only
    // copies. Write sharing lets an editor keep the map open meanwhile.
    // Members are found by name, so the archive's own listfile and attributes
    // are left unread: less work, and no member is read before the checks
    // below. Maps are read as format 1 archives, as the game reads them,
    // whatever later format their header claims; this also keeps the library
    // away from other archive families it would otherwise try (and of which
    // a damaged header can make it abort).
    const DeclaredTables tables = checkArchiveHeaderBeforeOpening(path());
    // The library holds the tables for as long as the archive is open, at
    // the sizes the header declares (it may shrink them in its own account
    // of the header afterwards): the hash table as read, 16 bytes an entry,
    // and the block table with what it makes of it, about 20 (measured: 332
    // MB for 2^24 block entries). Counted before the library allocates them.
    const std::uint64_t tableBytes = std::uint64_t{tables.hashEntries} * 16 + std::uint64_t{tables.blockEntries} * 20;
    if (tableBytes > kMemoryLimit) {
        throw RunError(displayPath(path()), "too large: its tables would take " + std::to_string(tableBytes) +
                                                " bytes of memory, more than the limit of " +
                                                std::to_string(kMemoryLimit >> 20) + " MiB for a map's memory");
    }
    holdMemory(tableBytes);

    constexpr DWORD kOpenFlags = STREAM_FLAG_READ_ONLY | STREAM_FLAG_WRITE_SHARE | MPQ_OPEN_NO_LISTFILE |
                                 MPQ_OPEN_NO_ATTRIBUTES | MPQ_OPEN_FORCE_MPQ_V1;
    HANDLE handle = nullptr;
    if (!SFileOpenArchive(path().c_str(), 0, kOpenFlags, &handle)) {
        const DWORD code = GetLastError();
        throw RunError(displayPath(path()), "cannot open as a map archive: " + describeLibraryError(code));
    }
    handle_.reset(handle);

    // The library divides by the sector size when it reads a member, and a
    // damaged header can make it zero (its shift count overflows).
    DWORD sectorSize = 0;
    if (SFileGetFileInfo(handle, SFileMpqSectorSize, &sectorSize, sizeof sectorSize, nullptr) && sectorSize == 0) {
        throw RunError(displayPath(path()), "damaged: the archive header gives a sector size of zero");
    }
    sectorSize_ = sectorSize;

}

bool MapArchive::isPartOfTheMap(const std::filesystem::path& other) const {
    std::error_code notTheSame;
    return std::filesystem::equivalent(path(), other, notTheSame);
}

namespace {

// A member as the archive library reads it, in sectors.
class SectorMemberFile : public MemberFile {
public:
    SectorMemberFile(HANDLE archive, HANDLE file, std::filesystem::path archivePath, std::string what,
                     std::uint64_t sectorSize)
        : archive_(archive),
          file_(file),
          archivePath_(std::move(archivePath)),
          what_(std::move(what)),
          sectorSize_(sectorSize) {}
    ~SectorMemberFile() override { SFileCloseFile(file_); }
    SectorMemberFile(const SectorMemberFile&) = delete;
    SectorMemberFile& operator=(const SectorMemberFile&) = delete;

    // Known to be valid: it was asked for when the member was opened.
    std::uint64_t size() const override { return SFileGetFileSize(file_, nullptr); }

    std::uint16_t locale() const override { return static_cast<std::uint16_t>(fileInfo<DWORD>(file_, SFileInfoLocale)); }

    void checkBeforeReading() override { checkMemberBeforeReading(archive_, file_, archivePath_, what_); }

    // The library keeps a sector of the member, inflated, for reads that end
    // inside one, and may inflate a sector through a second buffer of its
    // size.
    std::uint64_t transientBytes() const override { return 2 * std::min(sectorSize_, size()); }

    std::size_t read(char* into, std::size_t count) override {
        DWORD got = 0;
        // A short read is the only sign of damage; the call's result adds
        // nothing.
        SFileReadFile(file_, into, static_cast<DWORD>(count), &got, nullptr);
        if (got != count) error_ = GetLastError();
        return got;
    }

    std::string whyShort(std::uint64_t loaded, std::uint64_t size) const override {
        return "damaged: only " + std::to_string(loaded) + " of its " + std::to_string(size) +
               " bytes could be read (" + describeLibraryError(error_) + ")";
    }

protected:
    HANDLE archive_;
    HANDLE file_;
    std::filesystem::path archivePath_;
    std::string what_;
    std::uint64_t sectorSize_;
    DWORD error_ = 0;
};

// A member stored in one unit: one compressed block for the whole member.
// The library would inflate it into a buffer of its own, the member's size,
// and copy it from there, so that a member would take twice its size for a
// while. The tool reads the stored block itself and has the library's own
// decompressors inflate it straight into the member's buffer, as the library
// does for its own buffer.
class SingleUnitMemberFile : public SectorMemberFile {
public:
    using SectorMemberFile::SectorMemberFile;

    ~SingleUnitMemberFile() override {
        if (streaming_) BZ2_bzDecompressEnd(&stream_);
    }

    void checkBeforeReading() override {
        SectorMemberFile::checkBeforeReading();
        flags_ = fileInfo<DWORD>(file_, SFileInfoFlags);
        storedSize_ = fileInfo<DWORD>(file_, SFileInfoCompressedSize);
        key_ = fileInfo<DWORD>(file_, SFileInfoEncryptionKey);
        // Archives are read in format 1, where positions are 32-bit.
        position_ = static_cast<std::uint32_t>(fileInfo<ULONGLONG>(archive_, SFileMpqHeaderOffset)) +
                    static_cast<std::uint32_t>(fileInfo<ULONGLONG>(file_, SFileInfoByteOffset));
        // A block compressed with bzip2 alone, the most common way for a
        // member stored in one unit, is inflated in steps, so that its
        // readers can start on the first bytes; any other, as a whole.
        archiveFile_.open(archivePath_, std::ios::binary);
        char first[4];
        if ((flags_ & MPQ_FILE_COMPRESS) != 0 && storedSize_ < size() && storedSize_ >= 4 &&
            readStored(first, sizeof first)) {
            if (encrypted()) decryptBlock(first, sizeof first, key_);
            const auto methods = static_cast<unsigned char>(first[0]);
            inSteps_ = methods == MPQ_COMPRESSION_BZIP2;
            // The library undoes several compressions of one block through a
            // second buffer of the member's size.
            severalMethods_ = (methods & (methods - 1)) != 0;
        }
        error_ = 0;
    }

    // The stored block, while it is inflated, and the library's second
    // buffer where it needs one.
    std::uint64_t transientBytes() const override {
        return (compressed() ? storedSize_ : 0) + (severalMethods_ ? size() : 0);
    }

    std::size_t preferredStep() const override {
        return inSteps_ ? SectorMemberFile::preferredStep() : static_cast<std::size_t>(size());
    }

    std::size_t read(char* into, std::size_t count) override {
        if (inSteps_) return inflateStep(into, count);
        if (!compressed()) {
            // Stored as it is: read straight into the buffer.
            const std::size_t stored = std::min<std::size_t>(count, storedSize_);
            if (!readStored(into, stored)) return 0;
            if (encrypted()) decryptBlock(into, stored, key_);
            if (stored != count) error_ = ERROR_FILE_CORRUPT;
            return stored;
        }
        if (!loadStored()) return 0;
        int inflated = static_cast<int>(count);
        const int result = (flags_ & MPQ_FILE_COMPRESS) != 0
                               ? SCompDecompress(into, &inflated, stored_.get(), static_cast<int>(storedSize_))
                               : SCompExplode(into, &inflated, stored_.get(), static_cast<int>(storedSize_));
        // The library takes a block that inflates to less than the member
        // as whole, and gives what its buffer held before for the rest.
        if (result == 0 || inflated < 0 || static_cast<std::size_t>(inflated) != count) {
            error_ = ERROR_FILE_CORRUPT;
            return result == 0 || inflated < 0 ? 0 : static_cast<std::size_t>(inflated);
        }
        return count;
    }

private:
    bool compressed() const { return (flags_ & MPQ_FILE_COMPRESS_MASK) != 0; }
    bool encrypted() const { return (flags_ & MPQ_FILE_ENCRYPTED) != 0; }

    // The stored block, read and decrypted. It must lie within the file
    // before room is made for it: its size is only what the archive says.
    bool loadStored() {
        std::error_code unknown;
        const std::uintmax_t fileSize = std::filesystem::file_size(archivePath_, unknown);
        if (unknown || position_ + storedSize_ > fileSize) {
            error_ = ERROR_HANDLE_EOF;
            return false;
        }
        stored_.reset(new (std::nothrow) char[storedSize_]);
        if (stored_ == nullptr) {
            error_ = ERROR_NOT_ENOUGH_MEMORY;
            return false;
        }
        if (!readStored(stored_.get(), storedSize_)) return false;
        if (encrypted()) decryptBlock(stored_.get(), storedSize_, key_);
        return true;
    }

    // The next `count` bytes of a bzip2 block, as the library's own
    // decompression gives them (after the block's compression byte). The
    // stream must end with the member's last byte, as there.
    std::size_t inflateStep(char* into, std::size_t count) {
        if (!streaming_) {
            if (!loadStored()) return 0;
            stream_ = bz_stream{};
            if (BZ2_bzDecompressInit(&stream_, 0, 0) != BZ_OK) {
                error_ = ERROR_NOT_ENOUGH_MEMORY;
                return 0;
            }
            streaming_ = true;
            stream_.next_in = stored_.get() + 1;
            stream_.avail_in = storedSize_ - 1;
        }
        stream_.next_out = into;
        stream_.avail_out = static_cast<unsigned int>(count);
        int result = BZ_OK;
        while (stream_.avail_out > 0 && result == BZ_OK) {
            const unsigned int before = stream_.avail_out;
            result = BZ2_bzDecompress(&stream_);
            if (result == BZ_OK && stream_.avail_out == before) result = BZ_DATA_ERROR;  // no progress
        }
        const std::size_t inflated = count - stream_.avail_out;
        inflatedBytes_ += inflated;
        if (inflatedBytes_ == size() && result == BZ_OK) result = BZ2_bzDecompress(&stream_);
        if (inflated != count) {
            error_ = ERROR_FILE_CORRUPT;
            return inflated;
        }
        // A stream that goes on past the member fails as a whole, as there.
        if (inflatedBytes_ == size() && result != BZ_STREAM_END) {
            error_ = ERROR_FILE_CORRUPT;
            return 0;
        }
        return count;
    }

    // The first `count` bytes of the stored block, as they lie in the file.
    bool readStored(char* into, std::size_t count) {
        archiveFile_.clear();
        if (!archiveFile_.seekg(static_cast<std::streamoff>(position_)) ||
            !archiveFile_.read(into, static_cast<std::streamsize>(count))) {
            error_ = ERROR_HANDLE_EOF;
            return false;
        }
        return true;
    }

    DWORD flags_ = 0;
    DWORD storedSize_ = 0;
    DWORD key_ = 0;
    std::uint64_t position_ = 0;
    std::ifstream archiveFile_;  // the archive, opened again to read the stored block
    std::unique_ptr<char[]> stored_;
    bool inSteps_ = false;
    bool severalMethods_ = false;
    bool streaming_ = false;
    bz_stream stream_{};
    std::uint64_t inflatedBytes_ = 0;
};

}  // namespace

std::unique_ptr<MemberFile> MapArchive::openMemberFile(const char* memberName, const std::string& what) {
    HANDLE handle = nullptr;
    if (!SFileOpenFileEx(handle_.get(), memberName, SFILE_OPEN_FROM_MPQ, &handle)) {
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND) return nullptr;
        throw RunError(what, "cannot open: " + describeLibraryError(code));
    }
    return memberFile(handle, what);
}

std::unique_ptr<MemberFile> MapArchive::memberFile(void* handle, const std::string& what) {
    const bool singleUnit = (fileInfo<DWORD>(handle, SFileInfoFlags) & MPQ_FILE_SINGLE_UNIT) != 0;
    std::unique_ptr<MemberFile> file =
        singleUnit ? std::make_unique<SingleUnitMemberFile>(handle_.get(), handle, path(), what, sectorSize_)
                   : std::make_unique<SectorMemberFile>(handle_.get(), handle, path(), what, sectorSize_);
    if (SFileGetFileSize(handle, nullptr) == SFILE_INVALID_SIZE) {
        throw RunError(what, "cannot get its size: " + describeLibraryError(GetLastError()));
    }
    return file;
}

namespace {

// The languages of the game, each with the Windows locale ID under which
// maps of older editors store its "war3map.wts".
struct GameLocale {
    const char* code;
    LCID id;
};
constexpr GameLocale kGameLocales[] = {
    {"csCZ", 0x0405}, {"deDE", 0x0407}, {"enGB", 0x0809}, {"enUS", 0x0409}, {"esES", 0x040A},
    {"esMX", 0x080A}, {"frFR", 0x040C}, {"huHU", 0x040E}, {"itIT", 0x0410}, {"jaJP", 0x0411},
    {"koKR", 0x0412}, {"plPL", 0x0415}, {"ptBR", 0x0416}, {"ptPT", 0x0816}, {"ruRU", 0x0419},
    {"thTH", 0x041E}, {"trTR", 0x041F}, {"zhCN", 0x0804}, {"zhTW", 0x0404},
};

constexpr const char* kTriggerStringMember = "war3map.wts";

// Current editors keep a language's trigger strings in a member of their own.
// The archive compares names without regard to case, "/" as "\".
std::string localeMemberName(const std::string& code) {
    return "_Locales\\" + code + ".w3mod\\" + kTriggerStringMember;
}

std::string hexLocaleId(LCID id) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text = "0x";
    for (int shift = 12; shift >= 0; shift -= 4) text.push_back(kHex[(id >> shift) & 0xF]);
    return text;
}


}  // namespace

std::unique_ptr<MapWriting> MapArchive::startWriting(const std::filesystem::path& output) {
    return std::make_unique<ArchiveWriting>(path(), output);
}

std::optional<MemberLoad> MapArchive::openStoredMember(const MemberPlace& place) {
    const std::string what = describeMember(place.shownName);
    HANDLE handle = nullptr;
    {
        const LocaleForOpening opening(place.locale);
        if (!SFileOpenFileEx(handle_.get(), place.name.c_str(), SFILE_OPEN_FROM_MPQ, &handle)) {
            const DWORD error = GetLastError();
            if (error == ERROR_FILE_NOT_FOUND) return std::nullopt;
            throw RunError(what, "cannot open: " + describeLibraryError(error));
        }
    }
    // Without one under that locale, the library gives another.
    if (fileInfo<DWORD>(handle, SFileInfoLocale) != place.locale) {
        SFileCloseFile(handle);
        return std::nullopt;
    }
    return admit({place.name, place.shownName, 0, {}}, memberFile(handle, what), nullptr);
}

std::vector<std::string> MapArchive::locales() {
    // An archive need not list its members: the languages are looked for by
    // name, those of the game.
    std::set<std::string> codes;
    for (const GameLocale& locale : kGameLocales) {
        if (SFileHasFile(handle_.get(), localeMemberName(locale.code).c_str())) codes.insert(locale.code);
    }
    // Every locale ID under which the trigger strings are stored, in one
    // walk of the hash table. Real maps store a few; the rest of a longer
    // list is left unread.
    std::array<LCID, 256> ids{};
    DWORD count = ids.size();
    SFileEnumLocales(handle_.get(), kTriggerStringMember, ids.data(), &count, 0);
    for (DWORD i = 0; i < std::min<DWORD>(count, ids.size()); ++i) {
        for (const GameLocale& locale : kGameLocales) {
            if (locale.id == ids[i]) codes.insert(locale.code);
        }
    }
    return {codes.begin(), codes.end()};
}

MapSource::FoundMember MapArchive::openLocaleStringsFile(const std::string& code) {
    // The member of current editors first.
    const std::string name = localeMemberName(code);
    if (std::unique_ptr<MemberFile> file = openMemberFile(name.c_str(), describeMember(name))) {
        return {name, name, std::move(file)};
    }

    // Then the trigger strings stored under the language's locale ID.
    const auto locale = std::find_if(std::begin(kGameLocales), std::end(kGameLocales),
                                     [&](const GameLocale& known) { return code == known.code; });
    if (locale == std::end(kGameLocales)) return {};
    std::string shown = std::string(kTriggerStringMember) + " (locale " + hexLocaleId(locale->id) + ")";
    const std::string what = describeMember(shown);
    HANDLE handle = nullptr;
    {
        const LocaleForOpening opening(locale->id);
        if (!SFileOpenFileEx(handle_.get(), kTriggerStringMember, SFILE_OPEN_FROM_MPQ, &handle)) {
            const DWORD error = GetLastError();
            if (error == ERROR_FILE_NOT_FOUND) return {};
            throw RunError(what, "cannot open: " + describeLibraryError(error));
        }
    }
    // Without one under that ID, the library gives the neutral member.
    if (fileInfo<DWORD>(handle, SFileInfoLocale) != locale->id) {
        SFileCloseFile(handle);
        return {};
    }
    std::unique_ptr<MemberFile> file = memberFile(handle, what);
    return {kTriggerStringMember, std::move(shown), std::move(file)};
}

}  // namespace unitnames
