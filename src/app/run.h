// The whole run, from the map's path to the finished report.
#pragma once

#include <filesystem>

#include "report/report_format.h"

namespace unitnames {

// Reads the unit data and trigger strings of the map at `mapPath` (an
// archive, or a folder of members) and writes the report to `reportPath`
// ("out.txt" in the working directory unless the caller says otherwise; "-"
// for standard output), in `format`. Throws RunError for everything that
// goes wrong, and may let std::bad_alloc through.
void runUnitNames(const std::filesystem::path& mapPath, const std::filesystem::path& reportPath = "out.txt",
                  ReportFormat format = ReportFormat::kText);

}  // namespace unitnames
