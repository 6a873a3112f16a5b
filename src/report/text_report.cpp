// The text report: `"<object>": <field>=<text>` (for a text of the map's own,
// `"<member>": TRIGSTR_<number>=<text>`, or for a literal text of its
// script `"<member>": <function>=<text>`) and a line end, every line feed
// written as CR LF, every other byte as it is: a trigger string's bytes as
// the table holds them.
#include "report/writers.h"

#include <memory>

#include "report/report_output.h"

namespace unitnames {

namespace {

// The report stores every line feed as CR LF, also those inside a value or
// the object codes; every other byte, a lone CR included, is kept. In a
// trigger string of several lines, each line feed of the view stands for the
// CR LF that joins two lines, whose line feed the report stores as CR LF in
// turn: CR CR LF.
constexpr std::string_view kLineFeedInReport = "\r\n";
constexpr std::string_view kLineJoinInReport = "\r\r\n";
constexpr std::string_view kLineEnd = "\r\n";

void appendWithCrLf(std::string& out, std::string_view bytes, std::string_view lineFeed = kLineFeedInReport) {
    for (std::size_t lf; (lf = bytes.find('\n')) != std::string_view::npos;) {
        out.append(bytes.substr(0, lf)).append(lineFeed);
        bytes.remove_prefix(lf + 1);
    }
    out.append(bytes);
}

class TextReportWriter : public NameWriter {
public:
    explicit TextReportWriter(std::ostream& report) : output_(report) {}
    bool write(const NameRecord& record) override;

private:
    ReportOutput output_;
};

}  // namespace

bool TextReportWriter::write(const NameRecord& record) {
    const std::string_view lineFeed = record.text.linesJoined ? kLineJoinInReport : kLineFeedInReport;
    std::string& line = output_.buffer();
    line.assign(1, '"');
    if (record.isScriptLiteral()) {
        line.append(record.member).append("\": ", 3).append(record.function).push_back('=');
    } else if (record.isMapText()) {
        // `"<member>": TRIGSTR_<number>=<text>`
        line.append(record.member).append("\": ", 3).append(kTriggerStringPrefix);
        line.append(std::to_string(record.string.value_or(0))).push_back('=');
    } else {
        appendWithCrLf(line, record.object);
        line.append("\": ", 3).append(record.field).push_back('=');
    }
    const std::string_view value = record.text.text;
    if (value.size() <= ReportOutput::kSlice) {
        appendWithCrLf(line, value, lineFeed);
    } else {
        // A long value goes a slice at a time.
        for (std::size_t at = 0; at < value.size(); at += ReportOutput::kSlice) {
            appendWithCrLf(line, value.substr(at, ReportOutput::kSlice), lineFeed);
            output_.flushIfLong();
        }
    }
    line.append(kLineEnd);
    return output_.flush();
}

std::unique_ptr<NameWriter> makeTextWriter(std::ostream& report) {
    return std::make_unique<TextReportWriter>(report);
}

}  // namespace unitnames
