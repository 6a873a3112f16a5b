// The texts in object modification data: the members of every kind of
// object (see records/object_kinds.h) share one format, and one walk reads
// them all.
#pragma once

#include <ostream>
#include <string_view>

#include "objects/data_cursor.h"
#include "records/name_record.h"
#include "records/object_kinds.h"
#include "strings/string_uses.h"
#include "strings/trigger_string_table.h"

namespace unitnames {

// Walks the object data of `kind` once from its first byte (its leading
// value is the format version: version 3 groups each object's modifications
// in sets, any other version has the older layout; a kind with levels
// carries a level and a data pointer in every modification, whatever the
// version) and gives `writer` a record for every text field of `fields` set
// as text, in the order of the data. Texts beginning with "TRIGSTR_" are
// replaced by what they name in `table`. `member` names the member in the
// records. The walk stops early when the writer can take no more. With
// `uses`, every text of any field that begins with "TRIGSTR_" is noted as a
// use of its number.
//
// The counts in the data are its only structure. When the data ends before
// they are used up, the walk stops at the first read that would pass the end:
// `data` is then false and its offset tells where that read began. Records
// given before stay given. Bytes after the second table are never read.
void walkObjectTexts(DataCursor& data, const ObjectKind& kind, const AskedFields& fields, std::string_view member,
                     const TriggerStringTable& table, NameWriter& writer, StringUses* uses = nullptr);

// The walk of unit data into the text report on `report`: one line per
// name, each line in one write (a long value in several).
void writeUnitNameReport(DataCursor& unitData, std::ostream& report, const TriggerStringTable& table);

}  // namespace unitnames
