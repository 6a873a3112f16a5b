#include "platform/text_output.h"

#include <windows.h>

#include <algorithm>
#include <string>

namespace unitnames::platform {

namespace {

// A console takes the text as UTF-16, in whatever code page it shows;
// invalid UTF-8 shows as U+FFFD.
bool writeToConsole(HANDLE console, std::string_view utf8) {
    const int units = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    if (units <= 0) return false;
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), units);
    for (std::size_t at = 0; at < wide.size();) {
        DWORD written = 0;
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(wide.size() - at, 8192));
        if (!WriteConsoleW(console, wide.data() + at, chunk, &written, nullptr) || written == 0) return false;
        at += written;
    }
    return true;
}

}  // namespace

bool writeText(StandardStream stream, std::string_view utf8) {
    const HANDLE handle = GetStdHandle(stream == StandardStream::kOutput ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
    if (utf8.empty()) return true;
    DWORD mode = 0;
    if (GetConsoleMode(handle, &mode)) return writeToConsole(handle, utf8);
    // A file or a pipe: the bytes as they are.
    while (!utf8.empty()) {
        DWORD written = 0;
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(utf8.size(), 0x40000000));
        if (!WriteFile(handle, utf8.data(), chunk, &written, nullptr) || written == 0) return false;
        utf8.remove_prefix(written);
    }
    return true;
}

}  // namespace unitnames::platform
