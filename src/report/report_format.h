// The report's formats, each a NameWriter on the report's stream:
//
// - text: one line per name, `"<object>": <field>=<text>`, every line feed
//   written as CR LF (the tool's first format, kept byte for byte);
// - json: JSON Lines, one object per name with the record's fields, each line
//   ended by a line feed; texts that are not valid UTF-8 also in base64;
// - csv: RFC 4180, a header row, then a row per name, each ended by CR LF.
#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <string_view>

#include "report/name_record.h"

namespace unitnames {

enum class ReportFormat { kText, kJson, kCsv };

// The format of that name ("text", "json", "csv"); nothing for another.
std::optional<ReportFormat> reportFormatNamed(std::string_view name);

// A writer of `format` on `report`. Writes what a format puts before the
// records (the CSV header) at once.
std::unique_ptr<NameWriter> makeNameWriter(ReportFormat format, std::ostream& report);

}  // namespace unitnames
