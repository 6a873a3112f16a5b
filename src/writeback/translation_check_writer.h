// The writer of -f check: a catalog's translations checked against the
// game's codes in their texts (see translation_checks.h), one line per
// problem, in the form editors and build logs read.
#pragma once

#include <memory>
#include <ostream>

#include "records/name_record.h"

namespace unitnames {

class TranslationCatalog;

// Writes, once every record is in, a line for each problem of each
// translation that the records take from `catalog`, as -f wts and -f map
// take them: `<catalog>:<line>: <context>: <what is wrong>`, the line that
// of the entry's msgstr, in the catalog's order. Its notice counts what was
// checked and found; listsProblems() tells whether it found any.
std::unique_ptr<NameWriter> makeTranslationCheckWriter(std::ostream& report, const TranslationCatalog& catalog);

}  // namespace unitnames
