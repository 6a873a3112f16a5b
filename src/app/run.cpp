#include "app/run.h"

#include "app/map_archive.h"
#include "app/report_file.h"
#include "app/run_error.h"
#include "strings/trigger_string_table.h"
#include "units/data_cursor.h"
#include "units/unit_name_report.h"

namespace unitnames {

namespace {

constexpr const char* kUnitDataMember = "war3map.w3u";
constexpr const char* kTriggerStringMember = "war3map.wts";
constexpr const char* kReportPath = "out.txt";

void checkUnitDataComplete(const DataCursor& unitData, const std::filesystem::path& archivePath) {
    if (unitData) return;
    throw RunError(displayPath(archivePath) + ": " + kUnitDataMember,
                   "unit data ends at byte " + std::to_string(unitData.size()) +
                       " before its counts are used up (a read at byte " + std::to_string(unitData.offset()) +
                       " passes its end); the report holds the lines before that point");
}

}  // namespace

void runUnitNames(const std::filesystem::path& archivePath) {
    MapArchive archive = openMapArchive(archivePath);
    DataCursor unitData(loadMemberFile(archive, archivePath, kUnitDataMember));
    TriggerStringTable table(loadMemberFile(archive, archivePath, kTriggerStringMember));
    archive.reset();  // nothing more is read from the map

    // Created, or emptied, only now that everything the report needs is in
    // memory: a run that failed earlier leaves an existing report as it was.
    ReportFile report(kReportPath);
    writeUnitNameReport(unitData, report.stream(), table);
    report.close();
    checkUnitDataComplete(unitData, archivePath);
}

}  // namespace unitnames
