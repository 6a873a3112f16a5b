// JSON Lines, for programs: one object per text, keys "object", "table",
// "member", "set", "field", "string" (for references), "text", "locale" (for
// a language's texts), "resolved" (for references), "kind", "level" (for
// the kinds with levels) and "line" (for a literal text of the map's script),
// each line ended by a line feed; a text of the map's own has no object,
// table or set, and a field only where the script shows it: the function. Texts are as the map shows
// them. A text or object code that is not valid UTF-8 (older maps in legacy
// code pages) shows with U+FFFD for each invalid sequence, and its exact
// bytes follow in base64 ("text_base64", "object_base64"): nothing is lost.
#include <array>
#include <memory>
#include <string>

#include "report/base64.h"
#include "report/report_output.h"
#include "report/utf8.h"
#include "report/writers.h"

namespace unitnames {

namespace {

// Appends `bytes` as the inside of a JSON string: the characters JSON
// requires escaped, escaped; valid UTF-8 as it is; U+FFFD for each invalid
// sequence. Returns whether all of it was valid UTF-8.
bool appendJsonCharacters(ReportOutput& output, std::string_view bytes) {
    static constexpr std::array<char, 32> kShortEscapes = {0, 0, 0, 0, 0, 0, 0, 0, 'b', 't', 'n', 0, 'f', 'r'};
    std::string& out = output.buffer();
    bool valid = true;
    std::size_t plain = 0;  // where the run of bytes to copy as they are began
    for (std::size_t at = 0; at < bytes.size();) {
        // A long run of plain bytes goes a slice at a time.
        if (at - plain >= ReportOutput::kSlice) {
            out.append(bytes.substr(plain, at - plain));
            plain = at;
            output.flushIfLong();
        }
        const auto c = static_cast<unsigned char>(bytes[at]);
        if (c >= 0x20 && c != '"' && c != '\\' && c < 0x80) {
            ++at;
            continue;
        }
        if (c >= 0x80) {
            std::size_t invalid = 0;
            const std::size_t length = utf8SequenceLength(bytes.substr(at), invalid);
            if (length != 0) {
                at += length;
                continue;
            }
            out.append(bytes.substr(plain, at - plain)).append(kReplacementCharacter);
            valid = false;
            at += invalid;
        } else {
            out.append(bytes.substr(plain, at - plain)).append(1, '\\');
            if (c == '"' || c == '\\') {
                out.append(1, static_cast<char>(c));
            } else if (kShortEscapes[c] != 0) {
                out.append(1, kShortEscapes[c]);
            } else {
                static constexpr char kHex[] = "0123456789abcdef";
                out.append("u00").append(1, kHex[c >> 4]).append(1, kHex[c & 0xF]);
            }
            ++at;
        }
        plain = at;
        output.flushIfLong();
    }
    out.append(bytes.substr(plain));
    return valid;
}

// `"key":"<text>"`, and `,"key_base64":"<bytes>"` after it when the text is
// not valid UTF-8.
void appendText(ReportOutput& output, std::string_view key, const TriggerString& text) {
    std::string& out = output.buffer();
    out.append(1, '"').append(key).append("\":\"");
    bool valid = true;
    text.forEachShownLine([&](std::string_view line) { valid = appendJsonCharacters(output, line) && valid; },
                          [&] {
                              output.buffer().append("\\n");
                              output.flushIfLong();
                          });
    out.append(1, '"');
    if (valid) return;
    out.append(",\"").append(key).append("_base64\":\"");
    Base64 base64(output);
    text.forEachShownLine([&](std::string_view line) { base64.add(line); }, [&] { base64.add("\n"); });
    base64.finish();
    out.append(1, '"');
}

class JsonLinesWriter : public NameWriter {
public:
    explicit JsonLinesWriter(std::ostream& report) : output_(report) {}
    bool write(const NameRecord& record) override;

private:
    ReportOutput output_;
};

}  // namespace

bool JsonLinesWriter::write(const NameRecord& record) {
    std::string& out = output_.buffer();
    if (record.isMapText()) {
        out.assign("{\"member\":\"");
        appendJsonCharacters(output_, record.member);
        out.append("\",");
        if (record.isScriptLiteral()) out.append("\"field\":\"").append(record.function).append("\",");
    } else {
        out.assign(1, '{');
        appendText(output_, "object", {record.object});
        out.append(",\"table\":\"").append(record.table == ObjectTable::kStandard ? "standard" : "custom");
        out.append("\",\"member\":\"").append(record.member);
        out.append("\",\"set\":").append(std::to_string(record.set));
        out.append(",\"field\":\"").append(record.field).append("\",");
    }
    if (record.string) out.append("\"string\":").append(std::to_string(*record.string)).append(1, ',');
    appendText(output_, "text", record.text);
    if (!record.locale.empty()) out.append(",\"locale\":\"").append(record.locale).append(1, '"');
    if (record.resolved != Resolution::kLiteral) {
        out.append(",\"resolved\":\"").append(resolutionName(record.resolved)).append(1, '"');
    }
    out.append(",\"kind\":\"").append(record.kind->name).append(1, '"');
    if (record.level) out.append(",\"level\":").append(std::to_string(*record.level));
    if (record.line != 0) out.append(",\"line\":").append(std::to_string(record.line));
    out.append("}\n");
    return output_.flush();
}

std::unique_ptr<NameWriter> makeJsonLinesWriter(std::ostream& report) {
    return std::make_unique<JsonLinesWriter>(report);
}

}  // namespace unitnames
