// The text report, the tool's first format: one line per name.
#pragma once

#include <ostream>

#include "report/name_record.h"
#include "report/report_output.h"

namespace unitnames {

class TextReportWriter : public NameWriter {
public:
    explicit TextReportWriter(std::ostream& report) : output_(report) {}
    bool write(const NameRecord& record) override;

private:
    ReportOutput output_;
};

}  // namespace unitnames
