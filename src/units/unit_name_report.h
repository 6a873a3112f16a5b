// The names in unit data ("war3map.w3u" or "war3mapSkin.w3u", which share one
// format): every text-valued "unam", "upro" or "unsf" modification.
#pragma once

#include <ostream>
#include <string_view>

#include "report/name_record.h"
#include "strings/trigger_string_table.h"
#include "units/data_cursor.h"

namespace unitnames {

// Walks the unit data once from its first byte (its leading value is the
// format version: version 3 groups each object's modifications in sets, any
// other version has the older layout) and gives `writer` a record for every
// name, in the order of the data. Texts beginning with "TRIGSTR_" are
// replaced by what they name in `table`. `member` names the member in the
// records. The walk stops early when the writer can take no more.
//
// The counts in the data are its only structure. When the data ends before
// they are used up, the walk stops at the first read that would pass the end:
// `unitData` is then false and its offset tells where that read began.
// Records given before stay given. Bytes after the second table are never
// read.
void walkUnitNames(DataCursor& unitData, std::string_view member, const TriggerStringTable& table,
                   NameWriter& writer);

// The walk into the text report on `report`: one line per name, each line
// in one write (a long value in several).
void writeUnitNameReport(DataCursor& unitData, std::ostream& report, const TriggerStringTable& table);

}  // namespace unitnames
