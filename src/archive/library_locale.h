// The locale the archive library opens members in.
#pragma once

#include <StormLib.h>

namespace unitnames {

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
