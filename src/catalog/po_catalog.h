// The writer of a gettext catalog (-f po), an entry per name to translate
// (see po_catalog.cpp).
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>

#include "records/name_record.h"
#include "report/report_format.h"

namespace unitnames {

// Learns in a first walk which names come more than once, writing the
// entries as it goes where what was written can be taken back; where a name
// came again, or nothing can be taken back, writes them in a second. That
// takes at most kPoCatalogMemoryLimit of memory.
std::unique_ptr<NameWriter> makePoCatalogWriter(std::ostream& report, const ReportContext& context);
// What finding the names that come more than once may take: a filter of at
// most 4 MiB, 8 bytes a name noted (at most half the
// limit: 4 million names), and what the names that may come again say. Real
// maps name thousands of objects; the benchmark's largest map 600,000.
inline constexpr std::uint64_t kPoCatalogMemoryLimit = std::uint64_t{64} << 20;

}  // namespace unitnames
