// The writer of a trigger-string table with a catalog's translations written
// into it (-f wts; see trigger_string_table_writer.cpp).
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>

#include "records/name_record.h"
#include "strings/trigger_string_table.h"

namespace unitnames {

class TranslationCatalog;

// Writes, once every record is in, `base` with the translations of
// `catalog` written into the blocks of the numbers the names use.
std::unique_ptr<NameWriter> makeTriggerStringTableWriter(std::ostream& report, const TranslationCatalog& catalog,
                                                         const TriggerStringTable& base);
// What the translations of the names' numbers may take: 16 bytes a
// reference, so 4 million.
inline constexpr std::uint64_t kTableWriterMemoryLimit = std::uint64_t{64} << 20;

}  // namespace unitnames
