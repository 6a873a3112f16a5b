#include "platform/input_file.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <utility>

#include "platform/system_error.h"

namespace unitnames::platform {

namespace {

HANDLE asHandle(std::intptr_t stored) {
    return reinterpret_cast<HANDLE>(stored);
}

// A file, or (`pipesToo`) a named pipe, opened; INVALID_HANDLE_VALUE with
// `why` where it cannot be.
struct Opened {
    HANDLE handle = INVALID_HANDLE_VALUE;
    std::uint64_t size = 0;
    bool stream = false;
};

// Opens `path` for reading, shared in every way, so that nobody else is
// kept from the file.
HANDLE openShared(const std::filesystem::path& path) {
    return CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

Opened openHandle(const std::filesystem::path& path, std::string& why, bool pipesToo) {
    // A file is looked at before it is opened: opening a device can act on
    // it. Where a pipe may be asked for, it is opened first: asking what a
    // pipe is would connect to it, and take the instance its server listens
    // with; a directory does not open this way, and is told apart once the
    // open fails.
    if (!pipesToo) {
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            why = describeSystemError(static_cast<int>(GetLastError()));
            return {};
        }
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            why = "it is a directory, not a file";
            return {};
        }
    }
    const HANDLE handle = openShared(path);
    if (handle == INVALID_HANDLE_VALUE) {
        const int error = static_cast<int>(GetLastError());
        const DWORD attributes = pipesToo ? GetFileAttributesW(path.c_str()) : INVALID_FILE_ATTRIBUTES;
        why = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                  ? "it is a directory, not a file"
                  : describeSystemError(error);
        return {};
    }
    LARGE_INTEGER size{};
    const DWORD type = GetFileType(handle);
    if (type == FILE_TYPE_PIPE && pipesToo) return {handle, 0, true};
    if (type != FILE_TYPE_DISK || !GetFileSizeEx(handle, &size)) {
        why = type == FILE_TYPE_PIPE ? "it is a named pipe, not a file"
              : type == FILE_TYPE_CHAR ? "it is a device, not a file"
                                       : describeSystemError(static_cast<int>(GetLastError()));
        CloseHandle(handle);
        return {};
    }
    return {handle, static_cast<std::uint64_t>(size.QuadPart), false};
}

}  // namespace

bool InputFile::openPath(const std::filesystem::path& path, std::string& why, bool pipesToo) {
    close();
    const Opened opened = openHandle(path, why, pipesToo);
    if (opened.handle == INVALID_HANDLE_VALUE) return false;
    adopt(reinterpret_cast<std::intptr_t>(opened.handle), opened.size, opened.stream);
    return true;
}

void InputFile::openStandardInput() {
    close();
    const HANDLE handle = GetStdHandle(STD_INPUT_HANDLE);
    handle_ = reinterpret_cast<std::intptr_t>(handle);
    owned_ = false;
    LARGE_INTEGER size{};
    LARGE_INTEGER at{};
    const LARGE_INTEGER none{};
    stream_ = GetFileType(handle) != FILE_TYPE_DISK || !GetFileSizeEx(handle, &size) ||
              !SetFilePointerEx(handle, none, &at, FILE_CURRENT) || at.QuadPart > size.QuadPart;
    size_ = stream_ ? 0 : static_cast<std::uint64_t>(size.QuadPart - at.QuadPart);
}

long InputFile::read(char* into, std::size_t count, std::string& why) {
    DWORD got = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(count, 0x40000000));
    if (!ReadFile(asHandle(handle_), into, chunk, &got, nullptr)) {
        const DWORD error = GetLastError();
        // A message of a pipe longer than the room: what came is read, the
        // rest comes next.
        if (error == ERROR_MORE_DATA) return static_cast<long>(got);
        // A pipe whose writer is gone has ended.
        if (error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED) return 0;
        why = describeSystemError(static_cast<int>(error));
        return -1;
    }
    return static_cast<long>(got);
}

void InputFile::close() {
    const std::intptr_t handle = std::exchange(handle_, -1);
    if (handle != -1 && owned_) CloseHandle(asHandle(handle));
}

}  // namespace unitnames::platform
