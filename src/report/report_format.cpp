#include "report/report_format.h"

#include "report/csv_report.h"
#include "report/json_report.h"
#include "report/text_report.h"

namespace unitnames {

std::optional<ReportFormat> reportFormatNamed(std::string_view name) {
    if (name == "text") return ReportFormat::kText;
    if (name == "json") return ReportFormat::kJson;
    if (name == "csv") return ReportFormat::kCsv;
    return std::nullopt;
}

std::unique_ptr<NameWriter> makeNameWriter(ReportFormat format, std::ostream& report) {
    switch (format) {
        case ReportFormat::kJson: return std::make_unique<JsonLinesWriter>(report);
        case ReportFormat::kCsv: return std::make_unique<CsvWriter>(report);
        case ReportFormat::kText: break;
    }
    return std::make_unique<TextReportWriter>(report);
}

}  // namespace unitnames
