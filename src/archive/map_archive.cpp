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

// Members are read in steps of this size, so that their readers can start on
// the first bytes while the archive library inflates the rest.
constexpr DWORD kLoadStep = 1 << 20;

}  // namespace

void MapArchive::Closer::operator()(void* handle) const {
    SFileCloseArchive(handle);
}

MapArchive::MapArchive(std::filesystem::path path) : path_(std::move(path)) {
    // A directory opens as a file on some systems and not on others; say
    // the same thing everywhere.
    std::error_code ignored;
    if (std::filesystem::is_directory(path_, ignored)) {
        throw RunError(displayPath(path_), "cannot open as a map archive: Is a directory", true);
    }

    // Read-only: the tool never writes to a map, and maps are often read-only
    // copies. Write sharing lets an editor keep the map open meanwhile.
    // Members are found by name, so the archive's own listfile and attributes
    // are left unread: less work, and no member is read before the checks
    // below. Maps are read as format 1 archives, as the game reads them,
    // whatever later format their header claims; this also keeps the library
    // away from other archive families it would otherwise try (and of which
    // a damaged header can make it abort).
    checkArchiveHeaderBeforeOpening(path_);

    constexpr DWORD kOpenFlags = STREAM_FLAG_READ_ONLY | STREAM_FLAG_WRITE_SHARE | MPQ_OPEN_NO_LISTFILE |
                                 MPQ_OPEN_NO_ATTRIBUTES | MPQ_OPEN_FORCE_MPQ_V1;
    HANDLE handle = nullptr;
    if (!SFileOpenArchive(path_.c_str(), 0, kOpenFlags, &handle)) {
        const DWORD code = GetLastError();
        throw RunError(displayPath(path_), "cannot open as a map archive: " + describeLibraryError(code), true);
    }
    handle_.reset(handle);

    // The library divides by the sector size when it reads a member, and a
    // damaged header can make it zero (its shift count overflows).
    DWORD sectorSize = 0;
    if (SFileGetFileInfo(handle, SFileMpqSectorSize, &sectorSize, sizeof sectorSize, nullptr) && sectorSize == 0) {
        throw RunError(displayPath(path_), "damaged: the archive header gives a sector size of zero");
    }
}

std::string MapArchive::describeMember(const char* memberName) const {
    return displayPath(path_) + ": " + memberName;
}

void MapArchive::MemberLoad::Closer::operator()(void* handle) const {
    SFileCloseFile(handle);
}

std::optional<MapArchive::MemberLoad> MapArchive::openMemberFile(const char* memberName) {
    MemberLoad member;
    member.what_ = describeMember(memberName);
    const std::string& what = member.what_;

    HANDLE handle = nullptr;
    if (!SFileOpenFileEx(handle_.get(), memberName, SFILE_OPEN_FROM_MPQ, &handle)) {
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND) return std::nullopt;
        throw RunError(what, "cannot open: " + describeLibraryError(code));
    }
    member.file_.reset(handle);

    const DWORD size = SFileGetFileSize(handle, nullptr);
    if (size == SFILE_INVALID_SIZE) {
        throw RunError(what, "cannot get its size: " + describeLibraryError(GetLastError()));
    }
    // Refused before anything is allocated: a few bytes of compressed data
    // can declare, and inflate to, gigabytes.
    if (size > kMemberSizeLimit) {
        throw RunError(what, "too large: its " + std::to_string(size) + " bytes pass the limit of " +
                                 std::to_string(kMemberSizeLimit >> 20) + " MiB for a member");
    }
    if (openedBytes_ + size > kMemberSizeLimit) {
        throw RunError(what, "too large: its " + std::to_string(size) + " bytes and the " +
                                 std::to_string(openedBytes_) + " of the members read before it pass the limit of " +
                                 std::to_string(kMemberSizeLimit >> 20) + " MiB for a map's members together");
    }
    checkMemberBeforeReading(handle_.get(), handle, path_, what);

    try {
        member.bytes_ =
            std::make_shared<ArrivingBuffer>(ByteBuffer::uninitialised(size), ArrivingBuffer::Arrival::kToCome);
    } catch (const std::bad_alloc&) {
        throw RunError(what, "not enough memory for its " + std::to_string(size) + " bytes");
    }
    openedBytes_ += size;
    return member;
}

void MapArchive::MemberLoad::load() {
    ArrivingBuffer& bytes = *bytes_;
    const auto size = static_cast<DWORD>(bytes.view().size());
    DWORD loaded = 0;
    while (loaded < size) {
        const DWORD step = std::min(kLoadStep, size - loaded);
        DWORD count = 0;
        // A short read is the only sign of damage; its result adds nothing.
        SFileReadFile(file_.get(), bytes.data() + loaded, step, &count, nullptr);
        loaded += std::min(count, step);
        bytes.arrive(loaded);
        if (count != step) {
            const DWORD code = GetLastError();
            bytes.close();
            file_.reset();
            throw RunError(what_, "damaged: only " + std::to_string(loaded) + " of its " + std::to_string(size) +
                                      " bytes could be read (" + describeLibraryError(code) + ")");
        }
    }
    bytes.close();
    file_.reset();
}

}  // namespace unitnames
