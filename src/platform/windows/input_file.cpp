#include "platform/input_file.h"

#include <windows.h>

#include <algorithm>
#include <utility>

#include "platform/system_error.h"

namespace unitnames::platform {

namespace {

HANDLE asHandle(std::intptr_t stored) {
    return reinterpret_cast<HANDLE>(stored);
}

}  // namespace

bool InputFile::open(const std::filesystem::path& path, std::string& why) {
    close();
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        why = describeSystemError(static_cast<int>(GetLastError()));
        return false;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        why = "it is a directory, not a file";
        return false;
    }
    // Shared in every way, so that nobody else is kept from the file.
    const HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        why = describeSystemError(static_cast<int>(GetLastError()));
        return false;
    }
    LARGE_INTEGER size{};
    const DWORD type = GetFileType(handle);
    if (type != FILE_TYPE_DISK || !GetFileSizeEx(handle, &size)) {
        why = type == FILE_TYPE_PIPE ? "it is a named pipe, not a file"
              : type == FILE_TYPE_CHAR ? "it is a device, not a file"
                                       : describeSystemError(static_cast<int>(GetLastError()));
        CloseHandle(handle);
        return false;
    }
    handle_ = reinterpret_cast<std::intptr_t>(handle);
    size_ = static_cast<std::uint64_t>(size.QuadPart);
    return true;
}

long InputFile::read(char* into, std::size_t count, std::string& why) {
    DWORD got = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(count, 0x40000000));
    if (!ReadFile(asHandle(handle_), into, chunk, &got, nullptr)) {
        why = describeSystemError(static_cast<int>(GetLastError()));
        return -1;
    }
    return static_cast<long>(got);
}

void InputFile::close() {
    if (handle_ != -1) CloseHandle(asHandle(std::exchange(handle_, -1)));
}

}  // namespace unitnames::platform
