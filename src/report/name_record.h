// One name the unit-data walk finds, and what the report's writers take them
// through: the walk yields records, a writer gives them the bytes of its
// format.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "strings/trigger_string_table.h"

namespace unitnames {

// The two tables of object records in unit data.
enum class ObjectTable { kStandard, kCustom };

struct NameRecord {
    std::string_view object;  // the object's codes, up to their first zero byte
    ObjectTable table;
    std::string_view member;  // "war3map.w3u" or "war3mapSkin.w3u"
    std::uint32_t set;        // the modification set, from 0 (0 before format version 3)
    std::string_view field;   // "unam", "upro" or "unsf"
    // For a "TRIGSTR_" reference, the number it names; nothing for literal
    // text.
    std::optional<std::int32_t> string;
    // The name: the literal text, or the table's text for that number (empty
    // when there is none), a block's lines joined by CR LF.
    TriggerString text;
};

class NameWriter {
public:
    virtual ~NameWriter() = default;
    // Writes one record; false once the report can take no more (a write
    // failed, or the report reached its limit): the walk then stops.
    virtual bool write(const NameRecord& record) = 0;
};

}  // namespace unitnames
