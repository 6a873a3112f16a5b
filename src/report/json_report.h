// The report as JSON Lines, for programs: one object per name, keys
// "object", "table", "member", "set", "field", "string" (for references) and
// "text". A text or object code that is not valid UTF-8 (older maps in legacy
// code pages) shows with U+FFFD for each invalid sequence, and its exact
// bytes follow in base64 ("text_base64", "object_base64"): nothing is lost.
#pragma once

#include <ostream>

#include "report/name_record.h"
#include "report/report_output.h"

namespace unitnames {

class JsonLinesWriter : public NameWriter {
public:
    explicit JsonLinesWriter(std::ostream& report) : output_(report) {}
    bool write(const NameRecord& record) override;

private:
    ReportOutput output_;
};

}  // namespace unitnames
