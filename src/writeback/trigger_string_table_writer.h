// The writer of a trigger-string table with a catalog's translations written
// into it (-f wts; see trigger_string_table_writer.cpp).
#pragma once

#include <memory>
#include <ostream>

#include "records/name_record.h"
#include "strings/trigger_string_table.h"
#include "writeback/catalog_translations.h"

namespace unitnames {

class TranslationCatalog;

// Writes, once every record is in, `base` with the translations of
// `catalog` written into the blocks of the numbers the names use.
std::unique_ptr<NameWriter> makeTriggerStringTableWriter(std::ostream& report, const TranslationCatalog& catalog,
                                                         const TriggerStringTable& base);

}  // namespace unitnames
