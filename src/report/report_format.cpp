#include "report/report_format.h"

#include "report/writers.h"

namespace unitnames {

std::optional<ReportFormat> reportFormatNamed(std::string_view name) {
    if (name == "text") return ReportFormat::kText;
    if (name == "json") return ReportFormat::kJson;
    if (name == "csv") return ReportFormat::kCsv;
    return std::nullopt;
}

std::unique_ptr<NameWriter> makeNameWriter(ReportFormat format, std::ostream& report) {
    switch (format) {
        case ReportFormat::kJson: return makeJsonLinesWriter(report);
        case ReportFormat::kCsv: return makeCsvWriter(report);
        case ReportFormat::kText: break;
    }
    return makeTextWriter(report);
}

}  // namespace unitnames
