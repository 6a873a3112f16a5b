// The report's formats, record by record: the bytes each writes.
#include "app/name_writers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

using namespace std::string_literals;
using unitnames::kObjectKinds;
using unitnames::NameRecord;
using unitnames::ObjectTable;
using unitnames::ReportFormat;
using unitnames::Resolution;

namespace {

// One record and the whole output three formats must give for it, line ends included: CR LF after
// a text or CSV record, a lone LF after a JSON one. The catalog format has no string here, since
// written() makes a single pass.
struct FormatCase {
    const char* name;
    NameRecord record;
    std::string text;
    std::string json;
    std::string csv;  // the row after the header
};

// Each call makes a fresh writer, so CSV output starts with its header every time. The writer is a
// temporary that ends with its statement, before str() reads the stream. Neither walkAgain() nor
// finish() is called, so this suits only formats whose record is out after write().
std::string written(ReportFormat format, const NameRecord& record) {
    std::ostringstream report;
    unitnames::makeNameWriter(format, report)->write(record);
    return report.str();
}

// A row keeps all twelve columns, with nothing between the commas for a value the record lacks.
// The script text below starts with two empty columns for object and table, and its 120 follows an
// empty level.
constexpr const char* kCsvHeader = "object,table,member,set,field,string,text,locale,resolved,kind,level,line\r\n";

// JSON leaves out the keys a record has no value for, yet keeps an empty text, as for string -404.
// Bytes that are not UTF-8 pass unchanged into the text report and the CSV; JSON replaces them and
// adds base64. For C4 E0, ED A0 80 and F0 9F 98 that makes two, three and one U+FFFD: C4 and E0
// each lack a continuation byte, ED cannot be followed by A0, and F0 9F 98 is one sequence cut
// short.
TEST(ReportFormats, WriteEachRecordInTheirOwnWay) {
    // The flags after a text say whether it is a block of joined lines and whether its last line
    // ended. JSON and CSV drop the CR before a block's line feeds, but the final CR only with the
    // second flag: "A\r\nB\r" with true, false keeps the CR after B, while "Villager\r" with
    // false, true becomes Villager. Cases pick kObjectKinds by position, so 1 must stay items, 3
    // doodads and 4 abilities.
    const std::vector<FormatCase> cases = {
        {"a literal name",
         {"hfoo", ObjectTable::kStandard, "war3map.w3u", 0, "unam", std::nullopt, {"Footman Captain"}},
         "\"hfoo\": unam=Footman Captain\r\n",
         R"({"object":"hfoo","table":"standard","member":"war3map.w3u","set":0,"field":"unam","text":"Footman Captain",)"
         R"("kind":"units"})"
         "\n",
         "hfoo,standard,war3map.w3u,0,unam,,Footman Captain,,,units,,\r\n"},
        {"a reference to a block of lines, in the skin member's custom table, set 2",
         {"h000hkni", ObjectTable::kCustom, "war3mapSkin.w3u", 2, "upro", 3, {"Кнайт 騎士\r\nof the Watch\r", true, true}},
         // The text report as the table holds it: lines joined by CR LF,
         // each with its CR; the others as the map shows it.
         "\"h000hkni\": upro=Кнайт 騎士\r\r\r\nof the Watch\r\r\n",
         R"({"object":"h000hkni","table":"custom","member":"war3mapSkin.w3u","set":2,"field":"upro","string":3,)"
         R"("text":"Кнайт 騎士\nof the Watch","kind":"units"})"
         "\n",
         "h000hkni,custom,war3mapSkin.w3u,2,upro,3,\"Кнайт 騎士\nof the Watch\",,,units,,\r\n"},
        {"a reference to a line of a table whose lines end in CR LF: shown without the CR",
         {"hpea", ObjectTable::kStandard, "war3map.w3u", 0, "unam", 2, {"Villager\r", false, true}, Resolution::kDefault},
         "\"hpea\": unam=Villager\r\r\n",
         R"({"object":"hpea","table":"standard","member":"war3map.w3u","set":0,"field":"unam","string":2,)"
         R"("text":"Villager","resolved":"default","kind":"units"})"
         "\n",
         "hpea,standard,war3map.w3u,0,unam,2,Villager,,default,units,,\r\n"},
        {"a block cut before a zero byte after a CR: its last line did not end, the CR shows",
         {"hpea", ObjectTable::kStandard, "war3map.w3u", 0, "unam", 2, {"A\r\nB\r", true, false}},
         "\"hpea\": unam=A\r\r\r\nB\r\r\n",
         R"({"object":"hpea","table":"standard","member":"war3map.w3u","set":0,"field":"unam","string":2,)"
         R"("text":"A\nB\r","kind":"units"})"
         "\n",
         "hpea,standard,war3map.w3u,0,unam,2,\"A\nB\r\",,,units,,\r\n"},
        {"a text of the map's own: no object, table, set or field",
         {"", ObjectTable::kStandard, "war3map.w3i", 0, "", 12, {"Castle\r", false, true}, Resolution::kDefault, {}, {},
          &unitnames::kMapKind},
         "\"war3map.w3i\": TRIGSTR_12=Castle\r\r\n",
         R"({"member":"war3map.w3i","string":12,"text":"Castle","resolved":"default","kind":"map"})"
         "\n",
         ",,war3map.w3i,,,12,Castle,,default,map,,\r\n"},
        {"a literal text of the map's script: the function as its field, and its line",
         [] {
             // The lambda lets the last fields be set by name after the positional ones. With
             // kMapKind, JSON leaves out object, table and set, even though the record holds a
             // table and a set of 0, and the text report opens with the member.
             NameRecord record{"", ObjectTable::kStandard, "war3map.j", 0, "", std::nullopt, {"Gold: \"many\""}};
             record.kind = &unitnames::kMapKind;
             record.function = "DisplayTextToForce";
             // The spelling in the script, which none of the three outputs shows. They hold the
             // decoded text, escaped anew by each format's rule: a backslash before the quote in
             // JSON, a doubled quote in CSV.
             record.literal = "\"Gold: \\\"many\\\"\"";
             record.line = 120;
             return record;
         }(),
         "\"war3map.j\": DisplayTextToForce=Gold: \"many\"\r\n",
         R"({"member":"war3map.j","field":"DisplayTextToForce","text":"Gold: \"many\"","kind":"map","line":120})"
         "\n",
         ",,war3map.j,,DisplayTextToForce,,\"Gold: \"\"many\"\"\",,,map,,120\r\n"},
        {"a reference to a missing string",
         {"hpea", ObjectTable::kStandard, "war3map.w3u", 0, "unsf", -404, {""}, Resolution::kMissing},
         "\"hpea\": unsf=\r\n",
         R"({"object":"hpea","table":"standard","member":"war3map.w3u","set":0,"field":"unsf","string":-404,"text":"",)"
         R"("resolved":"missing","kind":"units"})"
         "\n",
         "hpea,standard,war3map.w3u,0,unsf,-404,,,missing,units,,\r\n"},
        {"quotes, commas, a CR, a line feed, a backslash and other control bytes in a literal text",
         {"hfoo", ObjectTable::kStandard, "war3map.w3u", 0, "unam", std::nullopt, {"Say \"hi\", then\rgo\nC:\\\t\x01\x7F"}},
         "\"hfoo\": unam=Say \"hi\", then\rgo\r\nC:\\\t\x01\x7F\r\n",
         R"({"object":"hfoo","table":"standard","member":"war3map.w3u","set":0,"field":"unam",)"
         R"("text":"Say \"hi\", then\rgo\nC:\\\t\u0001)"
         "\x7F\",\"kind\":\"units\"}\n",
         "hfoo,standard,war3map.w3u,0,unam,,\"Say \"\"hi\"\", then\rgo\nC:\\\t\x01\x7F\",,,units,,\r\n"},
        {"texts and object codes that are not UTF-8: replaced, and their bytes in base64",
         {"h\xFF\x01x", ObjectTable::kStandard, "war3map.w3u", 0, "unam", 7, {"\xC4\xE0 \xED\xA0\x80 \xF0\x9F\x98"}},
         "\"h\xFF\x01x\": unam=\xC4\xE0 \xED\xA0\x80 \xF0\x9F\x98\r\n",
         // One U+FFFD for each byte that cannot begin a sequence, or for
         // the start of a sequence cut short.
         R"({"object":"h�\u0001x","object_base64":"aP8BeA==","table":"standard","member":"war3map.w3u","set":0,)"
         R"("field":"unam","string":7,"text":"�� ��� �","text_base64":"xOAg7aCAIPCfmA==","kind":"units"})"
         "\n",
         "h\xFF\x01x,standard,war3map.w3u,0,unam,7,\xC4\xE0 \xED\xA0\x80 \xF0\x9F\x98,,,units,,\r\n"},
        {"a block of lines that is not UTF-8: its base64 has the lines as the map shows them",
         {"hfoo", ObjectTable::kStandard, "war3map.w3u", 0, "unam", 1, {"\xE9t\xE9\r\nA\r", true, true}},
         "\"hfoo\": unam=\xE9t\xE9\r\r\r\nA\r\r\n",
         R"({"object":"hfoo","table":"standard","member":"war3map.w3u","set":0,"field":"unam","string":1,)"
         R"("text":"�t�\nA","text_base64":"6XTpCkE=","kind":"units"})"
         "\n",
         "hfoo,standard,war3map.w3u,0,unam,1,\"\xE9t\xE9\nA\",,,units,,\r\n"},
        {"a name in a language, from its own trigger strings",
         {"hpea", ObjectTable::kStandard, "war3map.w3u", 0, "unam", 2, {"Dorfbewohner"}, Resolution::kLocale, "deDE",
          {"Villager"}},
         "\"hpea\": unam=Dorfbewohner\r\n",
         R"({"object":"hpea","table":"standard","member":"war3map.w3u","set":0,"field":"unam","string":2,)"
         R"("text":"Dorfbewohner","locale":"deDE","resolved":"locale","kind":"units"})"
         "\n",
         "hpea,standard,war3map.w3u,0,unam,2,Dorfbewohner,deDE,locale,units,,\r\n"},
        {"a name in the default texts, from the default trigger strings",
         {"hpea", ObjectTable::kStandard, "war3map.w3u", 0, "unam", 2, {"Villager"}, Resolution::kDefault},
         "\"hpea\": unam=Villager\r\n",
         R"({"object":"hpea","table":"standard","member":"war3map.w3u","set":0,"field":"unam","string":2,)"
         R"("text":"Villager","resolved":"default","kind":"units"})"
         "\n",
         "hpea,standard,war3map.w3u,0,unam,2,Villager,,default,units,,\r\n"},
        {"a literal name in a language, the same as in the default texts",
         {"hfoo", ObjectTable::kStandard, "war3map.w3u", 0, "unam", std::nullopt, {"Footman"}, Resolution::kLiteral,
          "ruRU"},
         "\"hfoo\": unam=Footman\r\n",
         R"({"object":"hfoo","table":"standard","member":"war3map.w3u","set":0,"field":"unam","text":"Footman",)"
         R"("locale":"ruRU","kind":"units"})"
         "\n",
         "hfoo,standard,war3map.w3u,0,unam,,Footman,ruRU,,units,,\r\n"},
        {"an ability's name at a level: the kind and the level",
         {"A000AHbz", ObjectTable::kCustom, "war3mapSkin.w3a", 0, "anam", 9, {"Hailstorm"}, Resolution::kDefault, {}, {},
          &kObjectKinds[4], 2},
         "\"A000AHbz\": anam=Hailstorm\r\n",
         R"({"object":"A000AHbz","table":"custom","member":"war3mapSkin.w3a","set":0,"field":"anam","string":9,)"
         R"("text":"Hailstorm","resolved":"default","kind":"abilities","level":2})"
         "\n",
         "A000AHbz,custom,war3mapSkin.w3a,0,anam,9,Hailstorm,,default,abilities,2,\r\n"},
        {"a doodad's name in a variation read as a negative number; an item's name without a level",
         {"D000", ObjectTable::kStandard, "war3map.w3d", 1, "dnam", std::nullopt, {"Tree"}, Resolution::kLiteral, {}, {},
          &kObjectKinds[3], -1},
         "\"D000\": dnam=Tree\r\n",
         R"({"object":"D000","table":"standard","member":"war3map.w3d","set":1,"field":"dnam","text":"Tree",)"
         R"("kind":"doodads","level":-1})"
         "\n",
         "D000,standard,war3map.w3d,1,dnam,,Tree,,,doodads,-1,\r\n"},
        {"an item's name: a kind without levels",
         {"I000", ObjectTable::kCustom, "war3map.w3t", 0, "unam", std::nullopt, {"Ring"}, Resolution::kLiteral, {}, {},
          &kObjectKinds[1]},
         "\"I000\": unam=Ring\r\n",
         R"({"object":"I000","table":"custom","member":"war3map.w3t","set":0,"field":"unam","text":"Ring",)"
         R"("kind":"items"})"
         "\n",
         "I000,custom,war3map.w3t,0,unam,,Ring,,,items,,\r\n"},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(written(ReportFormat::kText, c.record), c.text);
        EXPECT_EQ(written(ReportFormat::kJson, c.record), c.json);
        EXPECT_EQ(written(ReportFormat::kCsv, c.record), kCsvHeader + c.csv);
    }
}

// A value longer than a slice of the output comes out whole, in every format.
TEST(ReportFormats, WriteLongValuesWhole) {
    std::string value;
    // Spreads the bytes that need special care over the whole value, and the changing number makes
    // a lost or repeated piece show. A round adds 6 bytes at first and 10 from number 10000 on, so
    // the loop ends at exactly 300000 bytes after 31111 rounds.
    for (int i = 0; value.size() < 300000; ++i) value.append(1, '"').append(std::to_string(i)).append("\"\\,\xFF");
    const NameRecord record{"hfoo", ObjectTable::kStandard, "war3map.w3u", 0, "unam", std::nullopt, {value}};
    std::string json;
    std::string csv;
    std::string base64;
    // Builds the expected escapes byte by byte, apart from the code under test. A byte can grow to
    // two, or to three for FF in JSON, so an escape may fall across the end of a slice.
    for (std::size_t at = 0; at < value.size(); ++at) {
        const char c = value[at];
        json += c == '"' ? "\\\"" : c == '\\' ? "\\\\" : c == '\xFF' ? "\xEF\xBF\xBD" : std::string(1, c);
        csv += c == '"' ? "\"\"" : std::string(1, c);
    }
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // Base64 of the bytes as they were, three to a group. The first three, 22 30 22 in hex, form a
    // 24-bit number that splits into 8, 35, 0 and 34, which the alphabet turns into IjAi.
    for (std::size_t at = 0; at < value.size(); at += 3) {
        std::uint32_t group = 0;
        const std::size_t have = std::min<std::size_t>(3, value.size() - at);
        for (std::size_t i = 0; i < 3; ++i) group = group << 8 | (i < have ? static_cast<unsigned char>(value[at + i]) : 0);
        // The shift runs 18, 12, 6, 0. A group of have bytes needs have + 1 digits and = fills the
        // rest, so a single byte gives two digits and two signs, like the eA== that ends an
        // object_base64 above.
        for (std::size_t i = 0; i < 4; ++i) base64 += i <= have ? kAlphabet[(group >> (18 - 6 * i)) & 0x3F] : '=';
    }
    EXPECT_EQ(written(ReportFormat::kText, record), "\"hfoo\": unam=" + value + "\r\n");
    EXPECT_EQ(written(ReportFormat::kJson, record),
              R"({"object":"hfoo","table":"standard","member":"war3map.w3u","set":0,"field":"unam","text":")" + json +
                  R"(","text_base64":")" + base64 + "\",\"kind\":\"units\"}\n");
    std::string expectedCsv = kCsvHeader;
    expectedCsv.append("hfoo,standard,war3map.w3u,0,unam,,\"").append(csv).append("\",,,units,,\r\n");
    EXPECT_EQ(written(ReportFormat::kCsv, record), expectedCsv);
}

// A record as long as a member can be goes to the report in pieces of about
// a slice: no format holds the whole of it in memory.
class LargestWrite : public std::streambuf {
public:
    std::size_t largest = 0;
    // Shows that output arrived at all, since the buffer keeps none of it.
    std::size_t total = 0;

protected:
    // With no put area, a bulk write comes here whole, so count is the size of the piece the
    // writer passed on. Returning less than count would set the stream's badbit and stop later
    // output. A single put() would go to overflow() instead, which is not overridden and fails.
    std::streamsize xsputn(const char*, std::streamsize count) override {
        largest = std::max(largest, static_cast<std::size_t>(count));
        total += static_cast<std::size_t>(count);
        return count;
    }
};

TEST(ReportFormats, WriteLongRecordsInPieces) {
    const std::string plain(std::size_t{8} << 20, 'A');
    // One leading FF makes the whole text invalid, so JSON must also write the base64 of over 8
    // MiB in pieces.
    const std::string notUtf8 = "\xFF" + plain;
    // Each of these line feeds is a break between joined lines, which a format may write longer
    // than it was; the growth must stay within the piece limit too.
    const std::string manyLines(std::size_t{4} << 20, '\n');
    const std::vector<std::pair<const char*, unitnames::TriggerString>> texts = {
        {"one plain line", {plain}}, {"not UTF-8", {notUtf8}}, {"many empty lines joined", {manyLines, true}}};
    for (const auto& [name, text] : texts) {
        for (const ReportFormat format :
             {ReportFormat::kText, ReportFormat::kJson, ReportFormat::kCsv, ReportFormat::kPo}) {
            SCOPED_TRACE(std::string(name) + ", format " + std::to_string(static_cast<int>(format)));
            LargestWrite buffer;
            std::ostream report(&buffer);
            const auto writer = unitnames::makeNameWriter(format, report);
            // A catalog writes in a later walk; the text twice is one entry.
            do {
                for (int i = 0; i < 2; ++i) {
                    writer->write({"hfoo", ObjectTable::kStandard, "war3map.w3u", 0, "unam", 1, text});
                }
            } while (writer->walkAgain());
            // Must follow the last walk and precede the checks, so that anything it writes is
            // counted.
            writer->finish();
            // Without this, a writer that wrote nothing would pass the next check.
            EXPECT_GT(buffer.total, text.text.size());
            // The limit is 262144 bytes, a 32nd of the plain text. A writer that built the record
            // as one string before sending it on would exceed it.
            EXPECT_LE(buffer.largest, std::size_t{256} << 10);
        }
    }
}

}  // namespace
