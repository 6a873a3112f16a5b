// CSV as RFC 4180 has it: a header row, then a row per text, each ended by
// CR LF; a field that holds a comma, a double quote, CR or LF in double
// quotes, its double quotes doubled; bytes as they are, texts as the map
// shows them (a text of several lines with a line feed between two).
#include "report/writers.h"

#include <memory>

#include "report/report_output.h"

#include <string>

namespace unitnames {

namespace {

constexpr std::string_view kRowEnd = "\r\n";

// Whether a field must be quoted. (The library's find_first_of looks for
// each byte in the set with a call of its own.)
bool needsQuotes(std::string_view text) {
    for (const char c : text) {
        if (c == ',' || c == '"' || c == '\r' || c == '\n') return true;
    }
    return false;
}

// A field as the map shows it.
void appendField(ReportOutput& output, const TriggerString& field) {
    std::string& out = output.buffer();
    // A text of several lines holds line feeds.
    const bool quoted = field.linesJoined || needsQuotes(field.shownLine());
    if (!quoted) {
        output.appendInSlices(field.shownLine());
        return;
    }
    out.append(1, '"');
    field.forEachShownLine(
        [&](std::string_view line) {
            for (std::size_t quote; (quote = line.find('"')) != std::string_view::npos;) {
                output.appendInSlices(line.substr(0, quote + 1));
                out.append(1, '"');
                line.remove_prefix(quote + 1);
            }
            output.appendInSlices(line);
        },
        [&] {
            out.append(1, '\n');
            output.flushIfLong();
        });
    out.append(1, '"');
}

class CsvWriter : public NameWriter {
public:
    // Writes the header row.
    explicit CsvWriter(std::ostream& report);
    bool write(const NameRecord& record) override;

private:
    ReportOutput output_;
};

}  // namespace

CsvWriter::CsvWriter(std::ostream& report) : output_(report) {
    output_.buffer().assign("object,table,member,set,field,string,text,locale,resolved,kind,level,line").append(kRowEnd);
    output_.flush();
}

bool CsvWriter::write(const NameRecord& record) {
    std::string& out = output_.buffer();
    out.clear();
    if (record.isMapText()) {
        // No object, table or set; a field only for a literal text of the
        // script: the function that shows it.
        out.append(",,");
        appendField(output_, {record.member});
        out.append(",,").append(record.function).append(1, ',');
    } else {
        appendField(output_, {record.object});
        out.append(record.table == ObjectTable::kStandard ? ",standard," : ",custom,");
        appendField(output_, {record.member});
        out.append(1, ',').append(std::to_string(record.set)).append(1, ',');
        appendField(output_, {record.field});
        out.append(1, ',');
    }
    if (record.string) out.append(std::to_string(*record.string));
    out.append(1, ',');
    appendField(output_, record.text);
    out.append(1, ',').append(record.locale).append(1, ',').append(resolutionName(record.resolved));
    out.append(1, ',').append(record.kind->name).append(1, ',');
    if (record.level) out.append(std::to_string(*record.level));
    out.append(1, ',');
    if (record.line != 0) out.append(std::to_string(record.line));
    out.append(kRowEnd);
    return output_.flush();
}

std::unique_ptr<NameWriter> makeCsvWriter(std::ostream& report) {
    return std::make_unique<CsvWriter>(report);
}

}  // namespace unitnames
