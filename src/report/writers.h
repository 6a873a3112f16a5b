// The writers of the report's text formats (see report_format.h), each on
// the report's stream.
#pragma once

#include <memory>
#include <ostream>

#include "records/name_record.h"

namespace unitnames {

std::unique_ptr<NameWriter> makeTextWriter(std::ostream& report);
std::unique_ptr<NameWriter> makeJsonLinesWriter(std::ostream& report);
// Writes the header row at once.
std::unique_ptr<NameWriter> makeCsvWriter(std::ostream& report);

}  // namespace unitnames
