// The object-data walk over arbitrary bytes, in both layouts (as unit data,
// and as ability data, whose modifications carry a level and a data
// pointer), every text field, with a small fixed table, into an in-memory
// report; the same bytes scanned for references, as a script is, and the
// map's own texts after the walk's.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

#include "app/name_writers.h"
#include "objects/data_cursor.h"
#include "objects/map_texts.h"
#include "objects/object_names.h"
#include "records/object_kinds.h"
#include "records/translated_names.h"
#include "strings/string_uses.h"
#include "strings/trigger_string_table.h"

using namespace unitnames;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

// Counts the lines as they are written: the walk writes each line whole (but
// for values over 64 KiB, which these inputs cannot make).
class LineCountingBuffer : public std::stringbuf {
public:
    std::size_t lines = 0;

protected:
    std::streamsize xsputn(const char* bytes, std::streamsize count) override {
        ++lines;
        return std::stringbuf::xsputn(bytes, count);
    }
};

struct Walk {
    std::string report;
    std::size_t lines;
    bool complete;
    std::size_t offset;
};

// Every text field of the kind, names and the rest.
const FieldChoice kEveryField = FieldChoice::every();

// The two layouts: without levels, and with.
const ObjectKind& kUnits = kUnitKind;
const ObjectKind& kAbilities = *objectKindNamed("abilities");

Walk walk(std::string_view bytes, const ObjectKind& kind) {
    TriggerStringTable table("STRING 1\n{\nOne\n}\nSTRING 2\r\n{\r\nTwo\r\nlines\r\n}\r\n");
    DataCursor cursor(ByteBuffer::copyOf(bytes));
    LineCountingBuffer buffer;
    std::ostream report(&buffer);
    // The numbers the data uses are noted as it is walked; the map's texts,
    // those it does not use, follow its own.
    StringUses uses(table);
    const auto writer = makeNameWriter(ReportFormat::kText, report);
    walkObjectTexts(cursor, kind, AskedFields(kind, kEveryField), kind.member, table, *writer, &uses);
    const Walk walked{buffer.str(), buffer.lines, static_cast<bool>(cursor), cursor.offset()};
    // The table holds two numbers: at most two texts of the map's own.
    uses.scan(bytes, 1);
    const std::string members[] = {"war3map.wts", "war3map.j"};
    check(writeMapTexts(uses, table, members, *writer));
    check(buffer.lines - walked.lines <= 2 && buffer.str().starts_with(walked.report));
    return walked;
}

// Whether `text` is valid UTF-8 with no control byte but line feeds, as the
// formats for programs and translation tools write it whatever the data
// holds.
void checkUtf8WithLineFeedsOnly(std::string_view text) {
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto c = static_cast<unsigned char>(text[at]);
        check(c >= 0x20 || c == '\n');  // control bytes are escaped
        if (c < 0x80) continue;
        // A lead byte and its continuation bytes: nothing else passes.
        const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        check(c >= 0xC2 && c <= 0xF4 && at + length <= text.size());
        for (std::size_t i = 1; i < length; ++i) check((static_cast<unsigned char>(text[at + i]) & 0xC0) == 0x80);
        at += length - 1;
    }
}

// The walk's records as a translation catalog, with a language's own
// trigger strings: text without control bytes, every line a comment, a
// keyword or a string, and no two entries of one context and source text,
// which gettext would refuse.
void checkCatalog(std::string_view bytes, const ObjectKind& kind, const TriggerStringTable& table) {
    const TriggerStringTable german("STRING 2\n{\nZwei\n\n}\nSTRING 3\n{\n\nDrei\n}\n");
    // Written as the records come, and taken back should a pair come again,
    // or written in a second walk: the same bytes.
    std::string catalogs[2];
    for (const bool rewindable : {false, true}) {
        std::ostringstream catalog;
        ReportContext context{"map.w3x", "deDE", "unitnames"};
        if (rewindable) context.rewind = [&catalog] {
            catalog.str("");
            return true;
        };
        const auto writer = makeNameWriter(ReportFormat::kPo, catalog, context);
        TranslatedNames translated({{"deDE", &german}}, false, *writer);
        // The walks read one member, whose bytes the records' views keep.
        const auto member =
            std::make_shared<ArrivingBuffer>(ByteBuffer::copyOf(bytes), ArrivingBuffer::Arrival::kComplete);
        do {
            DataCursor cursor(member);
            walkObjectTexts(cursor, kind, AskedFields(kind, kEveryField), kind.member, table, translated);
        } while (translated.walkAgain());
        check(!translated.finish());
        catalogs[rewindable] = catalog.str();
    }
    check(catalogs[0] == catalogs[1]);
    const std::string& written = catalogs[0];
    checkUtf8WithLineFeedsOnly(written);
    std::istringstream lines(written);
    std::set<std::string> pairs;
    std::string pair;  // the entry's context and source, as written
    bool inPair = false;
    for (std::string line; std::getline(lines, line);) {
        check(line.empty() || line[0] == '#' || line[0] == '"' || line.starts_with("msg"));
        if (line.starts_with("msgctxt ")) {
            pair.clear();
            inPair = true;
        } else if (line.starts_with("msgstr ")) {
            if (inPair) check(pairs.insert(pair).second);
            inPair = false;
        }
        if (inPair) pair += line + '\n';
    }
}

// The walk's records in the other formats: as many as the text report's
// lines, JSON Lines that are valid UTF-8 whatever the data holds, a CSV
// header before the rows, and a catalog.
void checkOtherFormats(std::string_view bytes, const ObjectKind& kind, std::size_t textLines) {
    const TriggerStringTable table("STRING 1\n{\nOne\n}\nSTRING 2\r\n{\r\nTwo\r\nlines\r\n}\r\n");
    std::ostringstream json;
    {
        DataCursor cursor(ByteBuffer::copyOf(bytes));
        walkObjectTexts(cursor, kind, AskedFields(kind, kEveryField), kind.member, table, *makeNameWriter(ReportFormat::kJson, json));
    }
    const std::string jsonLines = json.str();
    checkUtf8WithLineFeedsOnly(jsonLines);
    std::size_t lines = 0;
    for (std::size_t at = 0; at < jsonLines.size(); ++at) {
        if (jsonLines[at] != '\n') continue;
        ++lines;
        check(at > 0 && jsonLines[at - 1] == '}');
    }
    check(lines == textLines);
    check(jsonLines.empty() || jsonLines.ends_with("}\n"));

    std::ostringstream csv;
    DataCursor cursor(ByteBuffer::copyOf(bytes));
    walkObjectTexts(cursor, kind, AskedFields(kind, kEveryField), kind.member, table, *makeNameWriter(ReportFormat::kCsv, csv));
    check(csv.str().starts_with("object,table,member,set,field,string,text,locale,resolved,kind,level,line\r\n"));

    checkCatalog(bytes, kind, table);
}

std::size_t countTextFieldCodes(std::string_view bytes, const ObjectKind& kind) {
    const AskedFields fields(kind, kEveryField);
    std::size_t count = 0;
    for (std::size_t at = 0; at + 4 <= bytes.size(); ++at) count += fields.find(bytes.substr(at, 4)) != nullptr;
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const ObjectKind* kind : {&kUnits, &kAbilities}) {
        const Walk result = walk(bytes, *kind);

        // Each line stands for a text field code at its own place in the data.
        check(result.lines <= countTextFieldCodes(bytes, *kind));
        // Every line is complete: the report ends with a line end.
        check(result.report.empty() || result.report.ends_with("\r\n"));
        check(result.offset <= size);
        checkOtherFormats(bytes, *kind, result.lines);

        // What follows the data changes nothing once the walk is complete;
        // while it is not, more data can only add lines after those already
        // written.
        const Walk extended = walk(std::string(bytes) + std::string("\x01\0\0\0unam\x03\0\0\0X\0", 13), *kind);
        if (result.complete) {
            check(extended.complete && extended.report == result.report && extended.offset == result.offset);
        } else {
            check(extended.report.starts_with(result.report));
        }
    }
    return 0;
}
