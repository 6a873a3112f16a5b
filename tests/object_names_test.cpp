/*
 * Checks how object data is walked for its texts. Bytes written by hand, or made by the map
 * writer's encodeUnitData, go through a DataCursor and a TriggerStringTable, and the output is
 * compared exactly. walk covers the unit name report as bytes, while walkKind covers
 * walkObjectTexts for a given object kind and gathers its records as lines in RecordLines. Both
 * also hand back the cursor's state and offset, so a test can tell a full walk from one that ran
 * out of data. Several tests put the same content through version 2 and version 3, since the
 * layout around the modifications must not change which texts are found.
 */
#include "objects/object_names.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "map_writer/map_writer.h"

using namespace std::string_literals;
using unitnames::DataCursor;
using unitnames::TriggerStringTable;
using unitnames::writeUnitNameReport;
namespace mw = unitnames::mapwriter;

namespace {

// What one report run leaves behind. complete only says that the cursor did not run out of data:
// it is also true when bytes are left over after the second table, so a test that needs the exact
// end has to compare stoppedAt with the size too.
struct Walk {
    std::string report;
    bool complete;
    std::size_t stoppedAt;
};

// Builds a new table and cursor for each call, so no state passes from one case to the next.
// Without triggerStrings the table has no entries, which suits data whose texts are all literal.
Walk walk(const std::string& unitData, const std::string& triggerStrings = "") {
    TriggerStringTable table(triggerStrings);
    DataCursor cursor(unitnames::ByteBuffer::copyOf(unitData));
    std::ostringstream report;
    writeUnitNameReport(cursor, report, table);
    return {report.str(), static_cast<bool>(cursor), cursor.offset()};
}

// Version 2 data with the object in the first table and an empty second table, so a complete walk
// still has to read the second table's count.
mw::UnitData oneObject(std::string codes, std::vector<mw::UnitModification> modifications) {
    return {2, {{std::move(codes), std::move(modifications)}}, {}};
}

// Type 3 marks a text value; the types 0, 1, 2 and 7 used below carry 4-byte values instead. The
// last 0 is the numeric value, which a text modification leaves unused.
mw::UnitModification text(std::string field, std::string value) {
    return {std::move(field), 3, std::move(value), 0};
}

TEST(UnitNameReport, WorkedExample) {
    // The s suffix is needed: it keeps the zero bytes, where a plain literal turned into a string
    // would end after the first byte, \x02. The pieces are split so that a hex escape cannot
    // swallow the letters after it.
    const std::string unitData =
        "\x02\0\0\0" "\x01\0\0\0" "ABCD\0\0\0\0" "\x03\0\0\0"
        "unam" "\x03\0\0\0" "Scout\0" "\0\0\0\0"
        "upro" "\x03\0\0\0" "TRIGSTR_12\0" "\0\0\0\0"
        "unsf" "\0\0\0\0" "\x05\0\0\0" "\0\0\0\0"
        "\0\0\0\0"s;
    // 20 bytes up to the modification count (4 + 4 + 8 + 4), 18 for unam, 23 for upro, 16 for unsf
    // and 4 for the empty second table: 81. A miscounted literal stops the test here, before the
    // walk gives a confusing result.
    ASSERT_EQ(unitData.size(), 81u);
    const Walk result = walk(unitData, "STRING 12\r\n{\r\nTom\r\n}\r\n");
    // The string table's lines end in CR LF and only the LF ends a line, so string 12 is "Tom\r".
    // Its CR stays in front of the report's own CR LF, which gives \r\r\n. The unsf field has type
    // 0, not text, and so gives no line. The lines take 20 and 19 bytes.
    EXPECT_EQ(result.report, "\"ABCD\": unam=Scout\r\n\"ABCD\": upro=Tom\r\r\n");
    EXPECT_EQ(result.report.size(), 39u);
    EXPECT_TRUE(result.complete);
}

struct ReportCase {
    const char* name;
    mw::UnitData data;
    std::string report;
};

// Each case's data walks to its end and gives its report.
void expectReports(const std::vector<ReportCase>& cases, const std::string& triggerStrings) {
    for (const ReportCase& c : cases) {
        const Walk result = walk(mw::encodeUnitData(c.data), triggerStrings);
        // The case name goes into each message because the loop carries on after a failure, and
        // the line alone would not tell which case it was.
        EXPECT_EQ(result.report, c.report) << c.name;
        EXPECT_TRUE(result.complete) << c.name;
    }
}

TEST(UnitNameReport, WritesALineForEveryTextNameField) {
    // String 3 is string 2 with CR LF line ends, to show that the CR stays part of each line.
    // Number 9 is left out on purpose, for the reference that finds nothing.
    const std::string strings = "STRING 0\n{\nZero\n}\nSTRING 1\n{\nOne\n}\n"
                                "STRING 2\n{\nFirst\nSecond\n}\n"
                                "STRING 3\r\n{\r\nFirst\r\nSecond\r\n}\r\n";
    // Cases about fields that must give no line end with a plain text field: its line appears only
    // if the walk stepped over the earlier ones by exactly their size. Among the references,
    // "TRIGSTR_" without digits counts as number 0 and gives Zero, and the missing number 9 still
    // gives a line, with an empty text. A resolved block has CR LF between its lines, and the
    // report then turns each LF into CR LF, so "First\r\nSecond" comes out as "First\r\r\nSecond".
    const std::vector<ReportCase> cases = {
        {"no objects", {2, {}, {}}, ""},
        {"both tables, in order",
         {2, {{"hfoo", {text("unam", "A")}}}, {{"h000hfoo", {text("upro", "B"), text("unsf", "C")}}}},
         "\"hfoo\": unam=A\r\n\"h000hfoo\": upro=B\r\n\"h000hfoo\": unsf=C\r\n"},
        {"an object without modifications",
         {2, {{"hfoo", {}}, {"hpea", {text("unam", "A")}}}, {}},
         "\"hpea\": unam=A\r\n"},
        {"object codes whose first byte is zero", oneObject("\0abc"s, {text("unam", "A")}), "\"\": unam=A\r\n"},
        {"object codes cut at their first zero byte", oneObject("ab\0cdefg"s, {text("unam", "A")}), "\"ab\": unam=A\r\n"},
        {"a line feed in the object codes", oneObject("a\nb", {text("unam", "A")}), "\"a\r\nb\": unam=A\r\n"},
        {"an empty text", oneObject("hfoo", {text("unam", "")}), "\"hfoo\": unam=\r\n"},
        {"name fields with 4-byte values take 16 bytes each",
         oneObject("hfoo", {{"unam", 0, "", 3}, {"upro", 1, "", 3}, {"unsf", 2, "", 3}, {"unam", 7, "", 3},
                            text("unam", "A")}),
         "\"hfoo\": unam=A\r\n"},
        {"other field codes",
         oneObject("hfoo", {text("UNAM", "x"), text("Unam", "x"), text("una\0"s, "x"), text("uico", "x"),
                            text("unsf", "A")}),
         "\"hfoo\": unsf=A\r\n"},
        {"texts that are not references",
         oneObject("hfoo", {text("unam", "TRIGSTRx1"), text("unam", "trigstr_1"), text("unam", "TRIGSTR")}),
         "\"hfoo\": unam=TRIGSTRx1\r\n\"hfoo\": unam=trigstr_1\r\n\"hfoo\": unam=TRIGSTR\r\n"},
        {"references",
         oneObject("hfoo", {text("unam", "TRIGSTR_1"), text("unam", "TRIGSTR_"), text("unam", "TRIGSTR_9")}),
         "\"hfoo\": unam=One\r\n\"hfoo\": unam=Zero\r\n\"hfoo\": unam=\r\n"},
        {"line feeds in a text", oneObject("hfoo", {text("unam", "A\nB\r")}), "\"hfoo\": unam=A\r\nB\r\r\n"},
        {"resolved texts joined by CR LF",
         oneObject("hfoo", {text("unam", "TRIGSTR_2"), text("unam", "TRIGSTR_3")}),
         "\"hfoo\": unam=First\r\r\nSecond\r\n\"hfoo\": unam=First\r\r\r\nSecond\r\r\n"},
    };
    expectReports(cases, strings);
}

// Current editors save version 3, where each object's modifications come in
// sets, each with a flag and a count.
TEST(UnitNameReport, WalksEveryModificationSetOfVersion3) {
    const std::string strings = "STRING 1\n{\nOne\n}\n";
    // Leaves the flat modification list empty, so that what a case writes comes from its sets
    // alone.
    const auto object = [](std::string codes, std::vector<mw::ModificationSet> sets) {
        return mw::UnitObject{std::move(codes), {}, std::move(sets)};
    };
    // The report names neither set nor flag, so the lines of several sets simply follow each
    // other. In the third case the set with flag 0xFFFFFFFF is empty, and the set after it is
    // found only if its header is stepped over. The first unsf there has type 0 and gives no line;
    // the second gives B.
    const std::vector<ReportCase> cases = {
        {"no sets", {3, {object("hfoo", {}), object("hpea", {{0, {text("unam", "A")}}})}, {}}, "\"hpea\": unam=A\r\n"},
        {"one set", {3, {object("hfoo", {{0, {text("unam", "A"), {"uhpm", 0, "", 5}, text("upro", "TRIGSTR_1")}}})}, {}},
         "\"hfoo\": unam=A\r\n\"hfoo\": upro=One\r\n"},
        {"two sets, flags other than 0, empty sets",
         {3,
          {object("hfoo", {{1, {text("unam", "A")}}, {0xFFFFFFFF, {}}, {7, {{"unsf", 0, "", 3}, text("unsf", "B")}}})},
          {object("h000hfoo", {{2, {text("uico", "icon")}}, {0, {text("upro", "C")}}})}},
         "\"hfoo\": unam=A\r\n\"hfoo\": unsf=B\r\n\"h000hfoo\": upro=C\r\n"},
    };
    expectReports(cases, strings);
}

// Only version 3 has set headers: every other leading value is read as the
// older layout.
TEST(UnitNameReport, WalksEveryOtherVersionInTheOlderLayout) {
    // 2 and 4 are the neighbours of 3, so a test such as "3 or later" would fail here; 0 and
    // 0xFFFFFFFF are the ends of the range.
    for (const std::uint32_t version : {0u, 1u, 2u, 4u, 0xFFFFFFFFu}) {
        mw::UnitData data = {version, {{"hfoo", {text("unam", "A"), {"uhpm", 0, "", 5}}}}, {{"h000hfoo", {text("unsf", "B")}}}};
        const std::string unitData = mw::encodeUnitData(data);
        // Changed only after unitData has been encoded, so the next check compares two encodings
        // of the same objects. The first 4 bytes hold the version itself and are left out. Without
        // this check, an encoder that used set headers for version 4 could make the walk's result
        // misleading.
        data.leadingValue = 2;
        EXPECT_EQ(unitData.substr(4), mw::encodeUnitData(data).substr(4)) << "the older layout, version " << version;
        const Walk result = walk(unitData);
        EXPECT_EQ(result.report, "\"hfoo\": unam=A\r\n\"h000hfoo\": unsf=B\r\n") << "version " << version;
        EXPECT_TRUE(result.complete) << "version " << version;
        // complete alone would also hold for a walk that ended early with bytes left over, so the
        // offset must equal the full size.
        EXPECT_EQ(result.stoppedAt, unitData.size()) << "version " << version;
    }
}

// Values of more than 64 KiB are written a slice at a time: the same bytes.
TEST(UnitNameReport, WritesLongValuesWhole) {
    std::string literal;
    std::string literalInReport;
    // Every seventh number, from 0 on, is followed by a line feed and the others by a space: "0\n1
    // 2 3 4 5 6 7\n". Numbers rather than one repeated letter make a lost, doubled or swapped
    // slice show. 200000 bytes is more than three slices of 65536, so there are inner slices as
    // well as a first and a last one.
    for (int i = 0; literal.size() < 200000; ++i) {
        literal.append(std::to_string(i)).append(i % 7 == 0 ? "\n" : " ");
        literalInReport.append(std::to_string(i)).append(i % 7 == 0 ? "\r\n" : " ");
    }
    std::string block;
    std::string blockInReport;
    for (int i = 0; block.size() < 200000; ++i) {
        if (i > 0) {
            block += '\n';
            blockInReport += "\r\r\n";
        }
        block.append(std::to_string(i)).append("\r");
        blockInReport.append(std::to_string(i)).append("\r");
    }
    // Both ways to a long value run in one walk: unam holds its text in the object data, while
    // upro takes it from the string table.
    const Walk result = walk(mw::encodeUnitData(oneObject("hfoo", {text("unam", literal), text("upro", "TRIGSTR_5")})),
                             "STRING 5\n{\n" + block + "\n}\n");
    EXPECT_EQ(result.report, "\"hfoo\": unam=" + literalInReport + "\r\n\"hfoo\": upro=" + blockInReport + "\r\n");
    EXPECT_TRUE(result.complete);
}

TEST(UnitNameReport, IgnoresWhatFollowsTheSecondTable) {
    const std::string unitData = mw::encodeUnitData(oneObject("hfoo", {text("unam", "A")}));
    // The added bytes begin like the count of a third table with one object. A walk that went on
    // reading would run out of data and lose complete.
    const Walk result = walk(unitData + "\x01\0\0\0garbage"s);
    EXPECT_EQ(result.report, "\"hfoo\": unam=A\r\n");
    EXPECT_TRUE(result.complete);
}

// Cut the data at every length, in both layouts (so also inside a set's
// header and its modification count): the lines whose text lies wholly
// before the cut are written, and the walk says where it stopped.
TEST(UnitNameReport, StopsWhereTheDataEnds) {
    // The number field after Alpha puts cuts inside a modification that is not text, where no new
    // line may appear.
    const std::vector<mw::UnitModification> first = {text("unam", "Alpha"), {"uhpm", 0, "", 5}};
    const std::vector<mw::UnitModification> second = {text("upro", "TRIGSTR_1")};
    const std::vector<mw::UnitModification> third = {text("uico", "icon"), text("unsf", "Gamma")};
    // The older layout has one flat list for each object, so the modifications that version 3
    // splits into two sets are joined here. Both layouts then share the same expected lines.
    std::vector<mw::UnitModification> firstAndSecond = first;
    firstAndSecond.insert(firstAndSecond.end(), second.begin(), second.end());
    const mw::UnitData older = {2, {{"hfoo", firstAndSecond}, {"hpea", {}}}, {{"h000hfoo", third}}};
    const mw::UnitData sets = {3,
                               {{"hfoo", {}, std::vector<mw::ModificationSet>{{0, first}, {1, second}}},
                                {"hpea", {}, std::vector<mw::ModificationSet>{}}},
                               {{"h000hfoo", {}, std::vector<mw::ModificationSet>{{0, {}}, {0, third}}}}};
    const std::vector<std::pair<std::string, std::string>> lines = {
        {"Alpha", "\"hfoo\": unam=Alpha\r\n"},
        {"TRIGSTR_1", "\"hfoo\": upro=One\r\n"},
        {"Gamma", "\"h000hfoo\": unsf=Gamma\r\n"},
    };
    for (const mw::UnitData& data : {older, sets}) {
        const std::string unitData = mw::encodeUnitData(data);
        // Stops short of the full size: each cut loses at least the last byte of the final
        // modification, so complete must be false. The whole data is checked after the loop.
        for (std::size_t length = 0; length < unitData.size(); ++length) {
            std::string expected;
            for (const auto& [value, line] : lines) {
                // A text counts once its closing zero byte is in, even if the 4 bytes that end the
                // modification are cut off. In version 2 Alpha begins at offset 28 (20 bytes
                // before the modification, then field and type), so its line is expected from
                // length 28 + 5 + 1 = 34 on.
                if (unitData.find(value + '\0') + value.size() + 1 <= length) expected += line;
            }
            const Walk result = walk(unitData.substr(0, length), "STRING 1\n{\nOne\n}\n");
            EXPECT_EQ(result.report, expected) << "version " << data.leadingValue << ", length " << length;
            EXPECT_FALSE(result.complete) << "version " << data.leadingValue << ", length " << length;
            EXPECT_LE(result.stoppedAt, length) << "version " << data.leadingValue << ", length " << length;
        }
        const Walk whole = walk(unitData, "STRING 1\n{\nOne\n}\n");
        EXPECT_TRUE(whole.complete);
        EXPECT_EQ(whole.report, lines[0].second + lines[1].second + lines[2].second);
    }
}

TEST(UnitNameReport, HugeCountsOverShortDataEndAtOnce) {
    // The counts claim up to 4294967295 items, but the data stops at the edge of a whole item. A
    // walk that trusted a count, by reserving memory or looping on after the data ended, would
    // fail or hang here. The third case holds one complete modification, so the walk must take it
    // before it finds the end.
    const std::vector<std::string> cases = {
        "\x02\0\0\0\xFF\xFF\xFF\xFF"s,
        "\x02\0\0\0\xFF\xFF\xFF\xFF" "hfoo\0\0\0\0" "\xFF\xFF\xFF\xFF"s,
        "\x02\0\0\0\0\0\0\0\xFF\xFF\xFF\xFF" "hfoo\0\0\0\0" "\xFF\xFF\xFF\xFF" "unam\x03\0\0\0A\0\0\0\0\0"s,
        // Version 3: a huge set count, and a huge modification count in a set.
        "\x03\0\0\0\x01\0\0\0" "hfoo\0\0\0\0" "\xFF\xFF\xFF\xFF" "\0\0\0\0\0\0\0\0"s,
        "\x03\0\0\0\x01\0\0\0" "hfoo\0\0\0\0" "\x01\0\0\0" "\0\0\0\0\xFF\xFF\xFF\xFF"s,
    };
    for (const std::string& unitData : cases) {
        const Walk result = walk(unitData);
        EXPECT_FALSE(result.complete);
        // No item is cut in half in these cases, so what is there can be read up to the last byte.
        EXPECT_EQ(result.stoppedAt, unitData.size());
    }
}

}  // namespace

namespace {

using unitnames::kObjectKinds;
using unitnames::ObjectKind;

// The records a walk gives, a line each: "<member> <object> <field> <set>
// <level or -> <text>".
class RecordLines : public unitnames::NameWriter {
public:
    bool write(const unitnames::NameRecord& record) override {
        if (withLabels) {
            // "<field> <level or -> <label> <text>"
            lines += std::string(record.field) + ' ' + (record.level ? std::to_string(*record.level) : "-") + ' ' +
                     std::string(record.label) + ' ' + record.text.shown() + '\n';
        } else {
            lines += std::string(record.member) + ' ' + std::string(record.object) + ' ' + std::string(record.field) +
                     ' ' + std::to_string(record.set) + ' ' + (record.level ? std::to_string(*record.level) : "-") +
                     ' ' + record.text.str() + '\n';
        }
        EXPECT_EQ(record.kind->name, kind) << "the record's kind";
        // Accepts each record, so a walk never ends early on the writer's account and only the
        // data decides where it stops.
        return true;
    }
    std::string_view kind;
    std::string lines;
    bool withLabels = false;
};

struct KindWalk {
    std::string lines;
    bool complete;
    std::size_t stoppedAt;
};

// The counterpart of walk for one kind. AskedFields without a choice asks for the name fields
// only, and the kind's own member name is passed on to be put in the records.
KindWalk walkKind(const ObjectKind& kind, const std::string& data, const std::string& triggerStrings = "") {
    TriggerStringTable table(triggerStrings);
    DataCursor cursor(unitnames::ByteBuffer::copyOf(data));
    RecordLines records;
    records.kind = kind.name;
    unitnames::walkObjectTexts(cursor, kind, unitnames::AskedFields(kind), kind.member, table, records);
    return {records.lines, static_cast<bool>(cursor), cursor.offset()};
}

// The result is dereferenced unchecked, so name has to be one of the known kinds.
const ObjectKind& kindNamed(std::string_view name) {
    return *unitnames::objectKindNamed(name);
}

// A text with a level. The last number is the data pointer: its four bytes are nonzero and all
// different, so a walk that is out of step does not find harmless zeros there.
mw::UnitModification atLevel(std::string field, std::string value, std::int32_t level) {
    return {std::move(field), 3, std::move(value), 0, level, 0x01020304};
}

// Each kind's name fields among fields of the same letters that are not
// names, in both layouts, as its own member: the names of the kind and no
// other, the levels of the kinds that have them, and the walk ends on the
// data's last byte.
TEST(ObjectNames, WalksEveryKindInItsOwnLayout) {
    struct Case {
        const char* kind;
        std::vector<mw::UnitModification> modifications;
        std::string lines;  // after "<member> I000 "
    };
    // A text of 8 bytes or more where a layout without levels would read
    // the level and the data pointer, and the reverse.
    const std::string longText = "TRIGSTR_7 and more";
    // longText also works as a reference: the digits after TRIGSTR_ end at the space, so it
    // resolves to string 7, "Seven". The level -1 checks that levels are signed, and 250 that they
    // are not limited to a few. Codes such as anam among the units or unam among the destructables
    // are names only in another kind.
    const std::vector<Case> cases = {
        {"units", {text("unam", "A"), text("upro", "B"), text("unsf", "C"), text("uico", longText), text("anam", "x")},
         "unam 0 - A\n|upro 0 - B\n|unsf 0 - C\n"},
        {"items", {text("unam", "Ring"), text("upro", "x"), text("unsf", "TRIGSTR_7"), text("iico", longText)},
         "unam 0 - Ring\n|unsf 0 - Seven\n"},
        {"destructables", {text("bnam", "Gate"), text("bsuf", "(open)"), text("unam", "x"), text("btxf", longText)},
         "bnam 0 - Gate\n|bsuf 0 - (open)\n"},
        {"doodads", {atLevel("dnam", "Tree", 0), atLevel("dnam", "TRIGSTR_7", 3), atLevel("dfil", longText, 1)},
         "dnam 0 0 Tree\n|dnam 0 3 Seven\n"},
        {"abilities",
         {atLevel("anam", "Hailstorm", 0), atLevel("ansf", "(Archmage)", 0), atLevel("atp1", longText, 2),
          atLevel("anam", longText, -1), {"abpx", 0, "", 7, 1, 0}},
         "anam 0 0 Hailstorm\n|ansf 0 0 (Archmage)\n|anam 0 -1 Seven\n"},
        {"buffs", {text("fnam", "Slowed"), text("fnsf", "(Frost)"), text("ftip", longText)},
         "fnam 0 - Slowed\n|fnsf 0 - (Frost)\n"},
        {"upgrades",
         {atLevel("gnam", "Iron Swords", 1), atLevel("gnam", "Steel Swords", 2), atLevel("gnam", "Mithril", 250),
          atLevel("gnsf", longText, 2), atLevel("gtip", longText, 1)},
         "gnam 0 1 Iron Swords\n|gnam 0 2 Steel Swords\n|gnam 0 250 Mithril\n|gnsf 0 2 Seven\n"},
    };
    const std::string strings = "STRING 7\n{\nSeven\n}\n";
    for (const Case& c : cases) {
        const ObjectKind& kind = kindNamed(c.kind);
        for (const std::uint32_t version : {2u, 3u}) {
            SCOPED_TRACE(std::string(c.kind) + ", version " + std::to_string(version));
            mw::UnitData data{version, {}, {{"I000", c.modifications}}, kind.hasLevels};
            // Version 3 gets an empty set first, so the names lie in the set with index 1 and a
            // record that always said 0 would be caught.
            if (version == 3) {
                // An empty set, then the set that names.
                data.customObjects[0].sets = std::vector<mw::ModificationSet>{{0, {}}, {1, c.modifications}};
            }
            std::string expected;
            for (std::string_view rest = c.lines; !rest.empty();) {
                const std::size_t bar = rest.find('|');
                std::string line(rest.substr(0, bar));
                // The first " 0 " is the set's, as it follows the field code. A level of 0 after
                // it stays: "dnam 0 0 Tree" becomes "dnam 1 0 Tree".
                if (version == 3) line.replace(line.find(" 0 "), 3, " 1 ");  // the second set
                expected += std::string(kind.member) + " I000 " + line;
                rest = bar == std::string_view::npos ? std::string_view() : rest.substr(bar + 1);
            }
            const std::string bytes = mw::encodeUnitData(data);
            const KindWalk result = walkKind(kind, bytes, strings);
            EXPECT_EQ(result.lines, expected);
            EXPECT_TRUE(result.complete);
            EXPECT_EQ(result.stoppedAt, bytes.size());
        }
    }
}

// Whether the level and the data pointer are there depends on the kind
// alone: a member of a kind with levels read as one without (or the
// reverse) does not end on its last byte.
TEST(ObjectNames, TheLayoutFollowsTheKindNotTheVersion) {
    for (const bool withLevels : {false, true}) {
        for (const std::uint32_t version : {1u, 2u, 3u}) {
            const mw::UnitData data{version,
                                    {{"A000", {atLevel("anam", "Hailstorm of the North", 2), atLevel("ansf", "(x)", 0)}}},
                                    {},
                                    withLevels};
            const std::string bytes = mw::encodeUnitData(data);
            for (const ObjectKind& kind : kObjectKinds) {
                SCOPED_TRACE(std::string(kind.name) + ", version " + std::to_string(version));
                const KindWalk result = walkKind(kind, bytes);
                // Compared with a truth value, so the test fails both when a matching kind does
                // not reach the end and when one of the other layout does. The offset is part of
                // it because a misread count can let a walk finish too soon without running out of
                // data.
                EXPECT_EQ(result.complete && result.stoppedAt == bytes.size(), kind.hasLevels == withLevels);
            }
        }
    }
    // Abilities as current editors save them, read through to the end.
    const mw::UnitData abilities{3, {}, {{"A000AHbz", {atLevel("anam", "TRIGSTR_7", 0), atLevel("aher", "x", 1)}}}, true};
    const KindWalk result = walkKind(kindNamed("abilities"), mw::encodeUnitData(abilities), "STRING 7\n{\nFrost\n}\n");
    // aher is not a name field and gives no line, yet it has to be stepped over for the walk to
    // complete. The modifications were given without sets and appear as set 0.
    EXPECT_EQ(result.lines, "war3map.w3a A000AHbz anam 0 0 Frost\n");
    EXPECT_TRUE(result.complete);
}

// Cut at every length, in the layout with levels: the names whose text lies
// wholly before the cut are given, and the walk says where it stopped.
TEST(ObjectNames, StopsWhereDataWithLevelsEnds) {
    const ObjectKind& upgrades = kindNamed("upgrades");
    for (const std::uint32_t version : {2u, 3u}) {
        const mw::UnitData data{version,
                                {{"Rhme", {atLevel("gnam", "Iron", 1), atLevel("gtip", "tip", 1)}}},
                                {{"R000Rhme", {atLevel("gnam", "Steel", 2), atLevel("gnsf", "(II)", 2)}}},
                                true};
        const std::string bytes = mw::encodeUnitData(data);
        const std::vector<std::pair<std::string, std::string>> names = {
            {"Iron", "war3map.w3q Rhme gnam 0 1 Iron\n"},
            {"Steel", "war3map.w3q R000Rhme gnam 0 2 Steel\n"},
            {"(II)", "war3map.w3q R000Rhme gnsf 0 2 (II)\n"},
        };
        for (std::size_t length = 0; length < bytes.size(); ++length) {
            std::string expected;
            for (const auto& [value, line] : names) {
                // In version 2 the level and the data pointer add 8 bytes before the text, so Iron
                // begins at offset 36 and is expected from length 36 + 4 + 1 = 41 on.
                if (bytes.find(value + '\0') + value.size() + 1 <= length) expected += line;
            }
            const KindWalk result = walkKind(upgrades, bytes.substr(0, length));
            EXPECT_EQ(result.lines, expected) << "version " << version << ", length " << length;
            EXPECT_FALSE(result.complete) << "version " << version << ", length " << length;
            EXPECT_LE(result.stoppedAt, length) << "version " << version << ", length " << length;
        }
    }
}

// The text fields asked for, of every kind, in both layouts: every text
// field and its label, the names alone, or codes; fields set as text that
// hold data (models, icons, codes the game reads, fields other editors add)
// are no text; a hotkey is. Whatever is asked, every reference of any field
// counts as a use of its number, those of data fields too.
TEST(ObjectNames, WalksTheTextFieldsAsked) {
    using unitnames::FieldChoice;
    struct Case {
        const char* kind;
        std::vector<mw::UnitModification> modifications;
        std::string every;   // the lines of every text field, "<field> <level> <label> <text>|..."
        // The digits run together: "79" means that both 7 and 9 are unused, and "" that each
        // number of the table is referred to.
        std::string unused;  // the table's numbers that no reference uses
    };
    const std::vector<Case> cases = {
        {"units",
         {text("unam", "Peasant"), text("utip", "TRIGSTR_7"), text("uico", "BTNPeasant.blp"), text("uhot", "P"),
          text("utub", "Gathers"), text("umdl", "TRIGSTR_8"), text("ucun", "A,B"), text("Ytip", "TRIGSTR_9")},
         "unam - Name Peasant|utip - Tooltip Seven|uhot - Hotkey P|utub - Extended tooltip Gathers|"
         "ucun - Caster upgrade names A,B",
         ""},
        {"items", {text("utip", "Buy"), text("iico", "x"), text("ides", "A ring"), text("unam", "Ring")},
         "utip - Tooltip Buy|ides - Description A ring|unam - Name Ring", "79"},
        {"destructables", {text("bnam", "Gate"), text("btxf", "x")}, "bnam - Name Gate", "79"},
        {"doodads", {atLevel("dnam", "Tree", 2), atLevel("dfil", "x", 1)}, "dnam 2 Name Tree", "79"},
        {"abilities",
         {atLevel("atp1", "Frost Nova - [Level 1]", 1), atLevel("aub1", "TRIGSTR_7", 2), atLevel("ahky", "N", 0),
          atLevel("arhk", "TRIGSTR_8", 0), atLevel("aret", "Learn", 0), atLevel("auhk", "F", 0),
          atLevel("aart", "x", 0), atLevel("anam", "Frost Nova", 0)},
         "atp1 1 Tooltip Frost Nova - [Level 1]|aub1 2 Extended tooltip Seven|ahky 0 Hotkey N|"
         "arhk 0 Learn hotkey |aret 0 Learn tooltip Learn|auhk 0 Turn-off hotkey F|anam 0 Name Frost Nova",
         "9"},
        {"buffs", {text("ftip", "Slowed"), text("fube", "Moves slower"), text("fart", "x")},
         "ftip - Tooltip Slowed|fube - Extended tooltip Moves slower", "79"},
        {"upgrades",
         {atLevel("gtp1", "Iron", 1), atLevel("gef1", "TRIGSTR_8", 1), atLevel("gcls", "TRIGSTR_9", 0),
          atLevel("ghk1", "TRIGSTR_7", 2), atLevel("gnam", "Swords", 1)},
         "gtp1 1 Tooltip Iron|ghk1 2 Hotkey Seven|gnam 1 Name Swords", ""},
    };
    // Number 8 is missing: its references give an empty text.
    const std::string strings = "STRING 7\n{\nSeven\n}\nSTRING 9\n{\nNine\n}\n";
    for (const Case& c : cases) {
        const ObjectKind& kind = kindNamed(c.kind);
        for (const std::uint32_t version : {2u, 3u}) {
            SCOPED_TRACE(std::string(c.kind) + ", version " + std::to_string(version));
            mw::UnitData data{version, {{"I000", c.modifications}}, {}, kind.hasLevels};
            const std::string bytes = mw::encodeUnitData(data);
            // Makes its own table, use record and writer for each choice, so uses counted under
            // one choice cannot hide some missed under the next. The check of unused numbers
            // therefore runs once for each of the four choices. EXPECT is required here, since
            // ASSERT returns nothing and the lambda returns a string.
            const auto lines = [&](const FieldChoice& choice) {
                TriggerStringTable table(strings);
                DataCursor cursor(unitnames::ByteBuffer::copyOf(bytes));
                unitnames::StringUses uses(table);
                RecordLines records;
                records.kind = kind.name;
                records.withLabels = true;
                unitnames::walkObjectTexts(cursor, kind, unitnames::AskedFields(kind, choice), kind.member, table,
                                           records, &uses);
                EXPECT_TRUE(cursor);
                // Every reference is a use, of a text field or not (8 is no
                // number of the table).
                std::string unused;
                // The callback is given a place in the table, not a string's number, so numberAt
                // translates it.
                uses.forEachUnused([&](std::size_t place, std::uint8_t) { unused += std::to_string(table.numberAt(place)); });
                EXPECT_EQ(unused, c.unused);
                return records.lines;
            };
            std::string every;
            std::string names;
            std::string tooltips;
            for (std::string_view rest = c.every; !rest.empty();) {
                // find gives npos for the last piece; min turns that into the rest's length, so
                // bar + 1 can neither wrap round to 0 nor, with the second min below, move the
                // view past its end.
                const std::size_t bar = std::min(rest.find('|'), rest.size());
                const std::string line(rest.substr(0, bar));
                const std::string field = line.substr(0, 4);
                every += line + '\n';
                // Dereferenced unchecked: each field listed in every must be known to its kind.
                if (kind.field(field)->name) names += line + '\n';
                if (field == "utip" || field == "atp1" || field == "ftip" || field == "gtp1") tooltips += line + '\n';
                rest.remove_prefix(std::min(bar + 1, rest.size()));
            }
            EXPECT_EQ(lines(FieldChoice::every()), every);
            EXPECT_EQ(lines(FieldChoice::namesOnly()), names);
            // The same four codes are asked of each kind, though a kind has at most one of them.
            // Codes it lacks must add nothing, so destructables and doodads give no lines at all.
            EXPECT_EQ(lines(FieldChoice{false, false, {"utip", "atp1", "ftip", "gtp1"}}), tooltips);
            // Asking for nothing gives no records, but the check inside lines still expects the
            // same unused numbers: the uses are counted whatever is asked.
            EXPECT_EQ(lines(FieldChoice{}), "");
        }
    }
}

}  // namespace
