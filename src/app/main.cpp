// unitnames MAP_ARCHIVE: lists the unit names, proper names and suffixes that
// a map's unit data sets, with trigger-string references resolved, in
// "out.txt" in the current working directory.
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <new>
#include <string>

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
constexpr const char* kUsage = "usage: unitnames MAP_ARCHIVE";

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

void run(const std::string& archivePath) {
    MapArchive archive = openMapArchive(archivePath);
    DataCursor unitData(loadMemberFile(archive, archivePath, kUnitDataMember));
    TriggerStringTable table(loadMemberFile(archive, archivePath, kTriggerStringMember));
    archive.reset();  // nothing more is read from the map

    std::ofstream report = createReport();
    writeUnitNameReport(unitData, report, table);
    closeReport(report);
    checkUnitDataComplete(unitData, archivePath);
}

}  // namespace
}  // namespace unitnames

int main(int argc, char** argv) {
    if (argc < 2) return 0;  // nothing asked, nothing done
    try {
        unitnames::run(argv[1]);
        return 0;
    } catch (const unitnames::RunError& error) {
        std::cerr << "unitnames: " << error.what() << '\n';
        if (error.showUsage()) std::cerr << unitnames::kUsage << '\n';
    } catch (const std::bad_alloc&) {
        std::cerr << "unitnames: memory: not enough to complete the run\n";
    } catch (const std::exception& error) {
        std::cerr << "unitnames: " << error.what() << '\n';
    }
    return 1;
}
