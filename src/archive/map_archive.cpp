#include "archive/map_archive.h"

#include <StormLib.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "archive/header_guard.h"
#include "archive/member_guard.h"
#include "common/run_error.h"

namespace unitnames {

namespace {

// The library reports its own conditions with codes of its own and passes
// the system's on. Both builds describe them in the same words: on Linux the
// system's codes are errno values, on Windows the common ones are given the
// same texts as there.
std::string describeLibraryError(DWORD code) {
    switch (code) {
        case ERROR_BAD_FORMAT: return "not an MPQ archive";
        case ERROR_FILE_CORRUPT: return "the archive's data is damaged";
        case ERROR_HANDLE_EOF: return "the archive file ends before its data";
        case ERROR_CHECKSUM_ERROR: return "a sector checksum does not match";
        case ERROR_UNKNOWN_FILE_KEY: return "the member's encryption key cannot be found";
        case ERROR_FILE_INCOMPLETE: return "part of the member is missing from the archive";
        case ERROR_AVI_FILE: return "an AVI video, not an MPQ archive";
#ifdef _WIN32
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME: return "No such file or directory";
        case ERROR_ACCESS_DENIED: return "Permission denied";
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION: return "the file is locked by another program";
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY: return "Cannot allocate memory";
        case ERROR_INVALID_PARAMETER: return "Invalid argument";
#endif
        default: break;
    }
#ifndef _WIN32
    if (const char* text = std::strerror(static_cast<int>(code)); code != 0 && text != nullptr) return text;
#endif
    return "system error " + std::to_string(code);
}

}  // namespace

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
    checkArchiveHeaderBeforeOpening(path());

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
}

bool MapArchive::isPartOfTheMap(const std::filesystem::path& other) const {
    std::error_code notTheSame;
    return std::filesystem::equivalent(path(), other, notTheSame);
}

namespace {

// A member as the archive library reads it.
class ArchiveMemberFile : public MemberFile {
public:
    ArchiveMemberFile(HANDLE archive, HANDLE file, std::filesystem::path archivePath, std::string what)
        : archive_(archive), file_(file), archivePath_(std::move(archivePath)), what_(std::move(what)) {}
    ~ArchiveMemberFile() override { SFileCloseFile(file_); }
    ArchiveMemberFile(const ArchiveMemberFile&) = delete;
    ArchiveMemberFile& operator=(const ArchiveMemberFile&) = delete;

    // Known to be valid: it was asked for when the member was opened.
    std::uint64_t size() const override { return SFileGetFileSize(file_, nullptr); }

    void checkBeforeReading() override { checkMemberBeforeReading(archive_, file_, archivePath_, what_); }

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

private:
    HANDLE archive_;
    HANDLE file_;
    std::filesystem::path archivePath_;
    std::string what_;
    DWORD error_ = 0;
};

}  // namespace

std::unique_ptr<MemberFile> MapArchive::openMemberFile(const char* memberName, const std::string& what) {
    HANDLE handle = nullptr;
    if (!SFileOpenFileEx(handle_.get(), memberName, SFILE_OPEN_FROM_MPQ, &handle)) {
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND) return nullptr;
        throw RunError(what, "cannot open: " + describeLibraryError(code));
    }
    auto file = std::make_unique<ArchiveMemberFile>(handle_.get(), handle, path(), what);
    if (SFileGetFileSize(handle, nullptr) == SFILE_INVALID_SIZE) {
        throw RunError(what, "cannot get its size: " + describeLibraryError(GetLastError()));
    }
    return file;
}

}  // namespace unitnames
