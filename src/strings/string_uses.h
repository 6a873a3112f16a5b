// Which numbers of a trigger-string table the rest of the map uses, and
// where: a map's own texts (its name and description, the texts of its
// triggers and script) are the numbers that no object data uses, each told
// by the first member whose bytes reference it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "common/large_allocation.h"
#include "strings/trigger_string_table.h"

namespace unitnames {

class StringUses {
public:
    // Nothing used yet.
    explicit StringUses(const TriggerStringTable& table);

    // Object data uses `number` (a text of any field that begins with
    // "TRIGSTR_", its number read as a reference's).
    void noteObjectData(std::int32_t number) {
        noteReference(number);
        if (const std::optional<std::size_t> place = table_.placeOf(number)) uses_[*place] = kObjectData;
    }
    // Notes the references that `bytes` holds ("TRIGSTR_", then digits, the
    // number their value, leading zeros allowed, the next byte not a digit)
    // as references of the member `member` (1 and up), where no member noted
    // before references the number.
    void scan(std::string_view bytes, std::uint8_t member);

    // The highest number that a reference noted or scanned names, the table
    // holding it or not (a value past the range of numbers names the
    // highest); nothing where there was none.
    std::optional<std::int32_t> highestReference() const { return highestReference_; }

    // For each number no object data uses, in ascending order: its place in
    // the table and the first member that references it (0 for none).
    template <typename Each>
    void forEachUnused(Each each) const {
        for (std::size_t place = 0; place < uses_.size(); ++place) {
            if (uses_[place] != kObjectData) each(place, uses_[place]);
        }
    }

    // The most memory a table of a trigger-string text of `textSize` bytes
    // takes with its uses.
    static std::uint64_t tableMemoryBound(std::uint64_t textSize) {
        return TriggerStringTable::memoryBound(textSize) +
               TriggerStringTable::indexBytesBound(textSize) / sizeof(std::uint64_t);
    }

private:
    void noteReference(std::int32_t number) {
        if (!highestReference_ || number > *highestReference_) highestReference_ = number;
    }

    static constexpr std::uint8_t kObjectData = 0xFF;
    const TriggerStringTable& table_;
    // By place: kObjectData, the member that references it first, or 0.
    std::vector<std::uint8_t, LargeAllocator<std::uint8_t>> uses_;
    std::optional<std::int32_t> highestReference_;
};

}  // namespace unitnames
