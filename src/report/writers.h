// The writers of the report's formats (see report_format.h), each on the
// report's stream.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>

#include "report/name_record.h"
#include "report/report_format.h"

namespace unitnames {

class TranslationCatalog;

std::unique_ptr<NameWriter> makeTextWriter(std::ostream& report);
std::unique_ptr<NameWriter> makeJsonLinesWriter(std::ostream& report);
// Writes the header row at once.
std::unique_ptr<NameWriter> makeCsvWriter(std::ostream& report);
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

// Writes, once every record is in, `base` with the translations of
// `catalog` written into the blocks of the numbers the names use.
std::unique_ptr<NameWriter> makeTriggerStringTableWriter(std::ostream& report, const TranslationCatalog& catalog,
                                                         const TriggerStringTable& base);
// What the translations of the names' numbers may take: 16 bytes a
// reference, so 4 million.
inline constexpr std::uint64_t kTableWriterMemoryLimit = std::uint64_t{64} << 20;

}  // namespace unitnames
