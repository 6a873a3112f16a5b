#include "app/run.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "app/map_archive.h"
#include "app/run_error.h"
#include "strings/trigger_string_table.h"
#include "units/data_cursor.h"
#include "units/unit_name_report.h"

namespace unitnames {

namespace {

constexpr const char* kUnitDataMember = "war3map.w3u";
constexpr const char* kTriggerStringMember = "war3map.wts";
constexpr const char* kReportPath = "out.txt";

std::string systemReason() {
    return errno != 0 ? std::strerror(errno) : "unknown error";
}

// Created, or emptied, only once everything the report needs is in memory,
// so a run that fails earlier leaves an existing report as it was. Binary
// mode: the report writes its own CR LF line ends on every platform.
std::ofstream createReport() {
    errno = 0;
    std::ofstream report(kReportPath, std::ios::out | std::ios::binary | std::ios::trunc);
    if (!report.is_open()) throw RunError(kReportPath, "cannot create: " + systemReason());
    return report;
}

void closeReport(std::ofstream& report) {
    report.close();
    if (report.fail()) throw RunError(kReportPath, "cannot write: " + systemReason());
}

void checkUnitDataComplete(const DataCursor& unitData, const std::string& archivePath) {
    if (unitData) return;
    throw RunError(archivePath + ": " + kUnitDataMember,
                   "unit data ends at byte " + std::to_string(unitData.size()) +
                       " before its counts are used up (a read at byte " + std::to_string(unitData.offset()) +
                       " passes its end); the report holds the lines before that point");
}

}  // namespace

void runUnitNames(const std::string& archivePath) {
    MapArchive archive = openMapArchive(archivePath);
    DataCursor unitData(loadMemberFile(archive, archivePath, kUnitDataMember));
    TriggerStringTable table(loadMemberFile(archive, archivePath, kTriggerStringMember).view());
    archive.reset();  // nothing more is read from the map

    std::ofstream report = createReport();
    writeUnitNameReport(unitData, report, table);
    closeReport(report);
    checkUnitDataComplete(unitData, archivePath);
}

}  // namespace unitnames
