// The name report: one line for every text-valued "unam", "upro" or "unsf"
// modification in unit data ("war3map.w3u" or "war3mapSkin.w3u", which share
// one format).
#pragma once

#include <ostream>

#include "strings/trigger_string_table.h"
#include "units/data_cursor.h"

namespace unitnames {

// Walks the unit data once from its first byte (its leading value is the
// format version: version 3 groups each object's modifications in sets, any
// other version has the older layout) and writes the report lines to
// `report`, each line in one write, with CR LF for every line feed, the
// line's own end included. The walk stops early when `report` goes bad (it
// can take no more). Texts beginning with "TRIGSTR_" are
// replaced by what they resolve to in `table`.
//
// The counts in the data are its only structure. When the data ends before
// they are used up, the walk stops at the first read that would pass the end:
// `unitData` is then false and its offset tells where that read began. Lines
// written before stay written. Bytes after the second table are never read.
void writeUnitNameReport(DataCursor& unitData, std::ostream& report, const TriggerStringTable& table);

}  // namespace unitnames
