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
// Writes the entries as the records come where what was written can be taken
// back, else in a second walk; where names come more than once, in a third.
// Finding them takes at most kPoCatalogMemoryLimit of memory.
std::unique_ptr<NameWriter> makePoCatalogWriter(std::ostream& report, const ReportContext& context);
// What finding the names that come more than once may take: 8 bytes a name,
// twice that while they are sorted, so 4 million names. Real maps name
// thousands of units; the benchmark's largest 600,000.
inline constexpr std::uint64_t kPoCatalogMemoryLimit = std::uint64_t{64} << 20;

// Writes, once every record is in, `base` with the translations of
// `catalog` written into the blocks of the numbers the names use.
std::unique_ptr<NameWriter> makeTriggerStringTableWriter(std::ostream& report, const TranslationCatalog& catalog,
                                                         const TriggerStringTable& base);
// What the translations of the names' numbers may take: 16 bytes a
// reference, so 4 million.
inline constexpr std::uint64_t kTableWriterMemoryLimit = std::uint64_t{64} << 20;

}  // namespace unitnames
