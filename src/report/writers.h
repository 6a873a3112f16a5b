// The writers of the report's formats (see report_format.h), each on the
// report's stream.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>

#include "report/name_record.h"
#include "report/report_format.h"

namespace unitnames {

std::unique_ptr<NameWriter> makeTextWriter(std::ostream& report);
std::unique_ptr<NameWriter> makeJsonLinesWriter(std::ostream& report);
// Writes the header row at once.
std::unique_ptr<NameWriter> makeCsvWriter(std::ostream& report);
// Holds the entries, at most kPoCatalogMemoryLimit of them, and writes the
// catalog when it finishes.
std::unique_ptr<NameWriter> makePoCatalogWriter(std::ostream& report, const ReportHeader& header);
// Real maps name thousands of units; the benchmark's largest, 600,000
// names, takes about 40 MiB.
inline constexpr std::uint64_t kPoCatalogMemoryLimit = std::uint64_t{64} << 20;

}  // namespace unitnames
