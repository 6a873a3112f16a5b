// Small helpers around the archive library's calls, shared by what reads
// and what writes archives.
#pragma once

#include <StormLib.h>

namespace unitnames {

// What the library says of an archive or a member (SFileGetFileInfo); a
// zero value where it says nothing.
template <typename T>
T fileInfo(HANDLE handle, SFileInfoClass what) {
    T value{};
    SFileGetFileInfo(handle, what, &value, sizeof value, nullptr);
    return value;
}

// The library opens members in the locale set for the whole process, and
// falls back to the neutral one: set for one open, then set back.
class LocaleForOpening {
public:
    explicit LocaleForOpening(LCID id) { SFileSetLocale(id); }
    ~LocaleForOpening() { SFileSetLocale(0); }
    LocaleForOpening(const LocaleForOpening&) = delete;
    LocaleForOpening& operator=(const LocaleForOpening&) = delete;
};

}  // namespace unitnames
