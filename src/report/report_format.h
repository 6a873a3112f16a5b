// The report's formats, each a NameWriter on the report's stream:
//
// - text: one line per name, `"<object>": <field>=<text>`, every line feed
//   written as CR LF (the tool's first format, kept byte for byte);
// - json: JSON Lines, one object per name with the record's fields, each line
//   ended by a line feed; texts that are not valid UTF-8 also in base64;
// - csv: RFC 4180, a header row, then a row per name, each ended by CR LF;
// - po: a gettext catalog for translation tools, an entry per name to
//   translate, with the language's translation where it has one;
// - wts: a trigger-string table, a catalog's translations of the names
//   written into the map's own (a language's, or the default one);
// - map: the map itself, with a catalog's translations written into it (the
//   writer takes the records; the run writes the map's members);
// - check: a catalog's translations checked against the game's codes in
//   their texts, a line per problem.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "records/name_record.h"

namespace unitnames {

class TranslationCatalog;

enum class ReportFormat { kText, kJson, kCsv, kPo, kWts, kMap, kCheck };

// The format of that name ("text", "json", "csv", "po", "wts", "map",
// "check");
// nothing for another.
std::optional<ReportFormat> reportFormatNamed(std::string_view name);

// A modification that names an object takes at least this many bytes of
// object data: its field code, value type, the text's zero byte and the
// closing value.
inline constexpr std::uint64_t kLeastNameBytes = 13;

// What a writer knows of the run and of its report: what a report says of
// the run as a whole, where its format has a place for it (a catalog's
// header), and how to take back what was written.
struct ReportContext {
    std::string mapName;    // the map's file name
    std::string locale;     // the language of the names ("deDE"); empty for the default texts
    std::string generator;  // the tool and its version
    // The size of the object data the walk reads: each name takes at least
    // kLeastNameBytes of it.
    std::uint64_t objectDataBytes = 0;
    // For a trigger-string table: the catalog whose translations it takes,
    // and the table it starts from; for a check, the catalog checked.
    const TranslationCatalog* catalog = nullptr;
    const TriggerStringTable* table = nullptr;
    // Takes back what was written to the report, to write it again from its
    // start; false when it cannot. Empty for a report that nobody may see
    // written twice (standard output, a device).
    std::function<bool()> rewind = nullptr;
};

}  // namespace unitnames
