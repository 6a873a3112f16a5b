// The report as CSV (RFC 4180), for spreadsheets: columns object, table,
// member, set, field, string (empty for literal text) and text.
#pragma once

#include <ostream>

#include "report/name_record.h"
#include "report/report_output.h"

namespace unitnames {

class CsvWriter : public NameWriter {
public:
    // Writes the header row.
    explicit CsvWriter(std::ostream& report);
    bool write(const NameRecord& record) override;

private:
    ReportOutput output_;
};

}  // namespace unitnames
