#include "units/unit_name_report.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace unitnames {

namespace {

// The data holds two tables of object records with the same layout: the
// modified standard objects, then the custom ones.
constexpr int kObjectTableCount = 2;
// From this format version on, an object's modifications come in sets
// (display variants), each with a flag and a count of its own. Earlier
// layouts hold one set without a header.
constexpr std::uint32_t kModificationSetsVersion = 3;
constexpr std::size_t kObjectCodesSize = 8;
constexpr std::size_t kFieldCodeSize = 4;
// Any value type but this one is a 4-byte value.
constexpr std::uint32_t kTextValueType = 3;
constexpr std::size_t kFixedValueSize = 4;

constexpr std::array<std::string_view, 3> kNameFieldCodes = {"unam", "upro", "unsf"};

bool isNameField(std::string_view fieldCode) {
    for (std::string_view code : kNameFieldCodes) {
        if (fieldCode == code) return true;
    }
    return false;
}

// Object codes are printed up to their first zero byte.
std::string_view printableObjectCodes(std::string_view codes) {
    return codes.substr(0, codes.find('\0'));
}

// The report stores every line feed as CR LF, also those inside a value or
// the object codes; every other byte, a lone CR included, is kept. In a
// trigger string of several lines, each line feed of the view stands for the
// CR LF that joins two lines, whose line feed the report stores as CR LF in
// turn: CR CR LF.
constexpr std::string_view kLineFeedInReport = "\r\n";
constexpr std::string_view kLineJoinInReport = "\r\r\n";

void appendWithCrLf(std::string& out, std::string_view bytes, std::string_view lineFeed = kLineFeedInReport) {
    for (std::size_t lf; (lf = bytes.find('\n')) != std::string_view::npos;) {
        out.append(bytes.substr(0, lf)).append(lineFeed);
        bytes.remove_prefix(lf + 1);
    }
    out.append(bytes);
}

constexpr std::string_view kLineEnd = "\r\n";

// Values longer than this are written in slices of this size rather than
// built into the line whole: a resolved value can be as long as the
// trigger-string member.
constexpr std::size_t kLongValue = 64 << 10;

// Writes `bytes` with its line feeds replaced, a slice at a time, through
// `line` (which holds what is to go before them).
void writeInSlices(std::ostream& report, std::string& line, std::string_view bytes, std::string_view lineFeed) {
    for (std::size_t at = 0; at < bytes.size() && report; at += kLongValue) {
        appendWithCrLf(line, bytes.substr(at, kLongValue), lineFeed);
        report.write(line.data(), static_cast<std::streamsize>(line.size()));
        line.clear();
    }
    report.write(line.data(), static_cast<std::streamsize>(line.size()));
}

// One report line: "<codes>": <field>=<value>, then the line end, in one
// write (a line with a long value in several).
void writeReportLine(std::ostream& report, std::string& line, std::string_view codes,
                     std::string_view fieldCode, const TriggerString& value) {
    const std::string_view lineFeed = value.linesJoined ? kLineJoinInReport : kLineFeedInReport;
    line.assign(1, '"');
    appendWithCrLf(line, codes);
    line.append("\": ").append(fieldCode).append(1, '=');
    if (value.text.size() > kLongValue) {
        writeInSlices(report, line, value.text, lineFeed);
        report.write(kLineEnd.data(), static_cast<std::streamsize>(kLineEnd.size()));
        return;
    }
    appendWithCrLf(line, value.text, lineFeed);
    line.append(kLineEnd);
    report.write(line.data(), static_cast<std::streamsize>(line.size()));
}

}  // namespace

void writeUnitNameReport(DataCursor& unitData, std::ostream& report, const TriggerStringTable& table) {
    std::string line;  // reused for every line
    const std::uint32_t formatVersion = unitData.readU32();
    const bool hasSetHeaders = formatVersion == kModificationSetsVersion;
    for (int objectTable = 0; objectTable < kObjectTableCount; ++objectTable) {
        const std::uint32_t objectCount = unitData.readU32();
        for (std::uint32_t object = 0; object < objectCount && unitData && report; ++object) {
            const std::string_view codes = printableObjectCodes(unitData.readBytes(kObjectCodesSize));
            const std::uint32_t setCount = hasSetHeaders ? unitData.readU32() : 1;
            for (std::uint32_t set = 0; set < setCount && unitData && report; ++set) {
                if (hasSetHeaders) unitData.skip(4);  // set flag: not used
                const std::uint32_t modificationCount = unitData.readU32();
                for (std::uint32_t modification = 0; modification < modificationCount && unitData && report;
                     ++modification) {
                    const std::string_view fieldCode = unitData.readBytes(kFieldCodeSize);
                    const std::uint32_t valueType = unitData.readU32();
                    if (valueType == kTextValueType) {
                        const std::string_view text = unitData.readZeroTerminated();
                        if (unitData && isNameField(fieldCode)) {
                            const TriggerString value = text.starts_with(kTriggerStringPrefix)
                                                            ? resolveTriggerString(text, table)
                                                            : TriggerString{text};
                            writeReportLine(report, line, codes, fieldCode, value);
                        }
                    } else {
                        unitData.skip(kFixedValueSize);
                    }
                    unitData.skip(4);  // closing value: not used
                }
            }
        }
    }
}

}  // namespace unitnames
