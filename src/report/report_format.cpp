/*
 * Maps a name to its ReportFormat through a chain of comparisons; a new enumerator needs its own
 * line here to be found.
 */
#include "report/report_format.h"

namespace unitnames {

std::optional<ReportFormat> reportFormatNamed(std::string_view name) {
    if (name == "text") return ReportFormat::kText;
    if (name == "json") return ReportFormat::kJson;
    if (name == "csv") return ReportFormat::kCsv;
    if (name == "po") return ReportFormat::kPo;
    if (name == "wts") return ReportFormat::kWts;
    if (name == "map") return ReportFormat::kMap;
    if (name == "check") return ReportFormat::kCheck;
    // Matches are whole and case-sensitive, so "PO", "js" and an empty name end here.
    return std::nullopt;
}

}  // namespace unitnames
