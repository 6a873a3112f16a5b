#include "app/run.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/report_file.h"
#include "archive/map_archive.h"
#include "common/run_error.h"
#include "strings/trigger_string_table.h"
#include "units/data_cursor.h"
#include "units/unit_name_report.h"

namespace unitnames {

namespace {

constexpr const char* kUnitDataMember = "war3map.w3u";
constexpr const char* kTriggerStringMember = "war3map.wts";
// Current editors keep the units' text fields, names among them, in a second
// member of the same format; older maps have none.
constexpr const char* kSkinUnitDataMember = "war3mapSkin.w3u";

// One unit-data member to walk, and how messages name it.
struct UnitDataMember {
    std::string name;
    DataCursor data;
};

std::string endedEarlyMessage(const UnitDataMember& member) {
    return member.name + ": unit data ends at byte " + std::to_string(member.data.size()) +
           " before its counts are used up (a read at byte " + std::to_string(member.data.offset()) +
           " passes its end); the report holds the lines before that point";
}

// The unit-data members the map holds, in the order their lines are
// reported. A map needs at least one.
std::vector<UnitDataMember> unitDataMembers(const MapArchive& archive, std::optional<ByteBuffer> unitData,
                                            std::optional<ByteBuffer> skinUnitData) {
    if (!unitData && !skinUnitData) throw RunError(archive.describeMember(kUnitDataMember), "not found in the archive");
    std::vector<UnitDataMember> members;
    if (unitData) members.push_back({archive.describeMember(kUnitDataMember), DataCursor(std::move(*unitData))});
    if (skinUnitData) {
        members.push_back({archive.describeMember(kSkinUnitDataMember), DataCursor(std::move(*skinUnitData))});
    }
    return members;
}

}  // namespace

void runUnitNames(const std::filesystem::path& archivePath, const std::filesystem::path& reportPath) {
    MapArchive archive(archivePath);
    std::optional<ByteBuffer> mainUnitData = archive.loadMemberFile(kUnitDataMember);
    // A map without trigger strings (protected maps drop them) still names
    // its units in plain text; its references resolve to empty texts.
    std::optional<ByteBuffer> triggerStrings = archive.loadMemberFile(kTriggerStringMember);
    std::optional<ByteBuffer> skinUnitData = archive.loadMemberFile(kSkinUnitDataMember);
    std::vector<UnitDataMember> unitData =
        unitDataMembers(archive, std::move(mainUnitData), std::move(skinUnitData));
    archive.close();  // nothing more is read from the map
    const TriggerStringTable table(triggerStrings ? std::move(*triggerStrings) : ByteBuffer());

    // Begun only now that everything the report needs is in memory, and put
    // in place of an earlier report only once it is written: a run that
    // fails before leaves that report as it was.
    ReportFile report(reportPath);
    std::vector<std::string> endedEarly;
    for (UnitDataMember& member : unitData) {
        writeUnitNameReport(member.data, report.stream(), table);
        if (!member.data) endedEarly.push_back(endedEarlyMessage(member));
    }
    // Unit data that ends early still gives a report: every line before the
    // damage.
    report.commit();
    if (!endedEarly.empty()) throw RunError(std::move(endedEarly));
}

}  // namespace unitnames
