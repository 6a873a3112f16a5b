// The last step of -f map: the translations a catalog gave the map's texts,
// written into the map's members (see writeback/map_translation.h), and the
// members written into the map (see map/map_writing.h), the tables before
// the object data that references them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "map/map_source.h"
#include "strings/trigger_string_table.h"
#include "writeback/map_translation.h"

namespace unitnames {

// A table the map was read with: its parse, and its member where the map
// holds one.
struct ReadTable {
    const TriggerStringTable* table;
    const MemberLoad* member;
};

struct MapToTranslate {
    std::filesystem::path mapPath;
    std::filesystem::path output;
    std::string locale;  // the language the translations go to; empty for the default texts
    ReadTable defaults;
    ReadTable language;  // with a language; else the default table again
    // The highest number a table names or the map references, if any.
    std::optional<std::int32_t> highestNumber;
    // The members of object data and the scripts read, by the name the
    // records give them.
    std::vector<std::pair<std::string_view, const MemberLoad*>> members;
};

// Writes the translations that `translation` took into the map (closed:
// every member read), to the output. Gives the notice that says what went
// where. Throws RunError where the map cannot be written; it is then as it
// was.
std::string writeTranslatedMap(MapSource& map, MapTranslation& translation, const MapToTranslate& read,
                               const std::string& catalogName);

}  // namespace unitnames
