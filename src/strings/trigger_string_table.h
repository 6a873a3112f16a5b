// The map's trigger strings ("war3map.wts"), each text under its number, and
// the resolution of "TRIGSTR_<number>" references into them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace unitnames {

// Reads an optionally signed decimal number the way the C library's atoi
// does (leading white space, a sign, digits up to the first non-digit, 0 when
// there are none), except that a value beyond the 32-bit range saturates to
// its nearest end instead of being undefined. Ids and references both go
// through it, so a reference always finds the text stored under its digits.
std::int32_t parseTriggerStringNumber(std::string_view text);

// The table is filled completely while it is constructed and afterwards only
// looked up. Texts are raw bytes: no character-set conversion anywhere.
class TriggerStringTable {
public:
    // Parses the whole trigger-string text. Lines it does not recognise are
    // passed over; nothing in the text can make construction fail. The table
    // keeps no reference to `text`.
    explicit TriggerStringTable(std::string_view text);

    // The text under `number`. A number without an entry gets an empty one
    // first, so the reference stays valid for the table's life.
    std::string& entry(std::int32_t number);

private:
    std::map<std::int32_t, std::string> texts_;
};

inline constexpr std::string_view kTriggerStringPrefix = "TRIGSTR_";

// The text that a "TRIGSTR_<number>" reference names, as a copy; an empty text
// when nothing was stored under that number. `reference` must begin with
// kTriggerStringPrefix.
std::string resolveTriggerString(std::string_view reference, TriggerStringTable& table);

}  // namespace unitnames
