// The writer of each report format, above the formats' own folders: the
// text formats of the report, the catalog, the table written back.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>

#include "records/name_record.h"
#include "report/report_format.h"

namespace unitnames {

// A writer of `format` on `report`. Writes what a format puts before the
// records (the CSV header) at once. A table (kWts) needs the context's
// catalog and table, a map (kMap) its catalog: its writer takes the
// records, and writes nothing to `report`. A check (kCheck) needs the
// context's catalog.
std::unique_ptr<NameWriter> makeNameWriter(ReportFormat format, std::ostream& report,
                                           const ReportContext& context = {});

// The most memory a writer of `format` holds for the run: a catalog notes
// what it needs of its names until it has written them, a table its
// translations until every record is in, and neither passes this.
std::uint64_t writerMemoryLimit(ReportFormat format);

}  // namespace unitnames
