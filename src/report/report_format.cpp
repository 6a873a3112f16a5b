#include "report/report_format.h"

#include "report/writers.h"

namespace unitnames {

std::optional<ReportFormat> reportFormatNamed(std::string_view name) {
    if (name == "text") return ReportFormat::kText;
    if (name == "json") return ReportFormat::kJson;
    if (name == "csv") return ReportFormat::kCsv;
    if (name == "po") return ReportFormat::kPo;
    if (name == "wts") return ReportFormat::kWts;
    return std::nullopt;
}

std::unique_ptr<NameWriter> makeNameWriter(ReportFormat format, std::ostream& report, const ReportContext& context) {
    switch (format) {
        case ReportFormat::kJson: return makeJsonLinesWriter(report);
        case ReportFormat::kCsv: return makeCsvWriter(report);
        case ReportFormat::kPo: return makePoCatalogWriter(report, context);
        case ReportFormat::kWts: return makeTriggerStringTableWriter(report, *context.catalog, *context.table);
        case ReportFormat::kText: break;
    }
    return makeTextWriter(report);
}

std::uint64_t writerMemoryLimit(ReportFormat format) {
    switch (format) {
        case ReportFormat::kPo: return kPoCatalogMemoryLimit;
        case ReportFormat::kWts: return kTableWriterMemoryLimit;
        default: return 0;
    }
}

}  // namespace unitnames
