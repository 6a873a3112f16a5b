#include "platform/output_file.h"

#include <windows.h>

#include <algorithm>

namespace unitnames::platform {

namespace {

HANDLE asHandle(FileHandle stored) {
    return reinterpret_cast<HANDLE>(stored);
}

FileHandle openForWriting(const std::filesystem::path& path, DWORD sharing, DWORD disposition, int& error) {
    const HANDLE handle =
        CreateFileW(path.c_str(), GENERIC_WRITE, sharing, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = static_cast<int>(GetLastError());
        return kNoFile;
    }
    return reinterpret_cast<FileHandle>(handle);
}

}  // namespace

// Shared for deletion, so that an interrupt can remove it while it is open:
// it disappears when the process ends and closes it.
FileHandle createExclusive(const std::filesystem::path& path, int& error) {
    return openForWriting(path, FILE_SHARE_READ | FILE_SHARE_DELETE, CREATE_NEW, error);
}

bool alreadyExists(int error) {
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
}

FileHandle openExisting(const std::filesystem::path& path, int& error) {
    return openForWriting(path, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING, error);
}

// Written through the handle, not the C library: binary, whatever the
// console's or the C library's text mode.
FileHandle standardOutput() {
    return reinterpret_cast<FileHandle>(GetStdHandle(STD_OUTPUT_HANDLE));
}

FileHandle duplicateDescriptor(int, int& error) {
    error = ERROR_INVALID_PARAMETER;  // no such paths on Windows
    return kNoFile;
}

long writeSome(FileHandle file, const char* bytes, std::size_t count) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(count, 0x40000000));
    if (!WriteFile(asHandle(file), bytes, chunk, &written, nullptr)) return -1;
    return static_cast<long>(written);
}

int noProgressError() {
    return ERROR_WRITE_FAULT;
}

bool flushToDisk(FileHandle file) {
    return FlushFileBuffers(asHandle(file));
}

void startWritingToDisk(FileHandle, std::uint64_t, std::uint64_t) {}

bool closeFile(FileHandle file) {
    return CloseHandle(asHandle(file));
}

bool truncateToStart(FileHandle file) {
    LARGE_INTEGER start{};
    return SetFilePointerEx(asHandle(file), start, nullptr, FILE_BEGIN) && SetEndOfFile(asHandle(file));
}

bool replaceFile(const std::filesystem::path& from, const std::filesystem::path& to, int& error) {
    // Another run replacing the same report, or a program that has it open
    // for a moment (a viewer, a virus scanner), makes the replacement fail
    // for as long: it is tried again for up to two seconds.
    for (int attempt = 0;; ++attempt) {
        if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
        error = static_cast<int>(GetLastError());
        if ((error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) || attempt == 40) break;
        Sleep(50);
    }
    // A file that another program holds open is refused as "access denied"
    // as often as for sharing; it is in use if it cannot be had alone. (A
    // directory or a read-only file in the way was refused before.)
    if (error == ERROR_ACCESS_DENIED) {
        const HANDLE alone = CreateFileW(to.c_str(), DELETE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (alone != INVALID_HANDLE_VALUE) {
            CloseHandle(alone);
        } else if (GetLastError() == ERROR_SHARING_VIOLATION) {
            error = ERROR_SHARING_VIOLATION;
        }
    }
    return false;
}

void removeFile(const std::filesystem::path& path) {
    DeleteFileW(path.c_str());
}

// The replacement above writes through.
void flushDirectory(const std::filesystem::path&) {}

bool mayReplace(const std::filesystem::path& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY) == 0;
}

bool isDevice(const std::filesystem::path& path) {
    const HANDLE handle = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const DWORD type = GetFileType(handle);
    CloseHandle(handle);
    return type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE;
}

int processId() {
    return static_cast<int>(GetCurrentProcessId());
}

// Windows has no such limit to signal.
void failWritesPastFileSizeLimit() {}

}  // namespace unitnames::platform
