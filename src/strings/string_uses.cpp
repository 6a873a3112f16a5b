#include "strings/string_uses.h"

namespace unitnames {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

StringUses::StringUses(const TriggerStringTable& table) : table_(table), uses_(table.size(), 0) {}

void StringUses::scan(std::string_view bytes, std::uint8_t member) {
    // Scripts run to tens of megabytes: the library's search finds the
    // prefix's first byte a block at a time.
    for (std::size_t at = bytes.find(kTriggerStringPrefix); at != std::string_view::npos;
         at = bytes.find(kTriggerStringPrefix, at)) {
        const std::size_t digits = at + kTriggerStringPrefix.size();
        std::size_t end = digits;
        while (end < bytes.size() && isDigit(bytes[end])) ++end;
        at = end;
        if (end == digits) continue;
        // The digits' value; one past the range of numbers is none of the
        // table's.
        std::size_t first = digits;
        while (first + 1 < end && bytes[first] == '0') ++first;
        const std::int32_t number = parseTriggerStringNumber(bytes.substr(first, end - first));
        noteReference(number);
        if (end - first > 10 || (end - first == 10 && bytes.substr(first, 10) > "2147483647")) continue;
        const std::optional<std::size_t> place = table_.placeOf(number);
        if (place && uses_[*place] == 0) uses_[*place] = member;
    }
}

}  // namespace unitnames
