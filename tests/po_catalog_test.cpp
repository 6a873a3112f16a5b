// The translation catalog, from records to entries: what becomes an entry,
// what two records of one entry give, and the bytes of each.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/name_writers.h"

using unitnames::NameRecord;
using unitnames::ObjectTable;
using unitnames::ReportFormat;
using unitnames::Resolution;

namespace {

// The catalog of `records`, given as the run gives them (every record again
// for as long as the writer asks), to a report whose bytes can be taken
// back and to one whose cannot: they must be the same.
std::string catalog(const std::vector<NameRecord>& records, const std::string& locale = "deDE") {
    std::string written[2];
    for (const bool rewindable : {true, false}) {
        std::ostringstream report;
        unitnames::ReportContext context{"map.w3x", locale, "unitnames 9.9"};
        if (rewindable) context.rewind = [&report] {
            report.str("");
            return true;
        };
        const auto writer = unitnames::makeNameWriter(ReportFormat::kPo, report, context);
        do {
            for (const NameRecord& record : records) EXPECT_TRUE(writer->write(record));
        } while (writer->walkAgain());
        EXPECT_EQ(writer->finish(), std::nullopt);
        written[rewindable] = report.str();
    }
    EXPECT_EQ(written[true], written[false]);
    return written[false];
}

std::string header(const std::string& language) {
    return "msgid \"\"\n"
           "msgstr \"\"\n"
           "\"Project-Id-Version: map.w3x\\n\"\n"
           "\"PO-Revision-Date: \\n\"\n"
           "\"Last-Translator: \\n\"\n"
           "\"Language-Team: \\n\"\n"
           "\"Language: " +
           language +
           "\\n\"\n"
           "\"MIME-Version: 1.0\\n\"\n"
           "\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
           "\"Content-Transfer-Encoding: 8bit\\n\"\n"
           "\"X-Generator: unitnames 9.9\\n\"\n";
}

NameRecord literal(const char* object, const char* member, std::uint32_t set, const char* field, const char* text) {
    return {object, ObjectTable::kStandard, member, set, field, std::nullopt, {text}, Resolution::kLiteral, "deDE"};
}

NameRecord translated(const char* object, const char* member, const char* field, std::int32_t string,
                      unitnames::TriggerString source, unitnames::TriggerString translation) {
    return {object, ObjectTable::kStandard, member, 0, field, string, translation, Resolution::kLocale, "deDE", source};
}

NameRecord untranslated(const char* field, std::int32_t string, const char* text, Resolution resolved) {
    return {"hpea", ObjectTable::kStandard, "war3map.w3u", 0, field, string, {text}, resolved, "deDE"};
}

struct CatalogCase {
    const char* name;
    std::vector<NameRecord> records;
    std::string entries;  // after the header
};

TEST(PoCatalog, WritesAnEntryForEachNameToTranslate) {
    const std::vector<CatalogCase> cases = {
        {"a literal name: nothing in the map translates it",
         {literal("hfoo", "war3map.w3u", 0, "unam", "Footman")},
         "\n#: war3map.w3u\nmsgctxt \"hfoo/unam\"\nmsgid \"Footman\"\nmsgstr \"\"\n"},
        {"a reference the language translates, and one it does not",
         {translated("hpea", "war3map.w3u", "unam", 2, {"Villager"}, {"Dorfbewohner"}),
          untranslated("upro", 3, "Tom", Resolution::kDefault)},
         "\n#. TRIGSTR_2\n#: war3map.w3u\nmsgctxt \"hpea/unam\"\nmsgid \"Villager\"\nmsgstr \"Dorfbewohner\"\n"
         "\n#. TRIGSTR_3\n#: war3map.w3u\nmsgctxt \"hpea/upro\"\nmsgid \"Tom\"\nmsgstr \"\"\n"},
        {"names without a text to translate are left out",
         {untranslated("unam", 404, "", Resolution::kMissing), translated("hpea", "war3map.w3u", "upro", 9, {""}, {"Nur"}),
          literal("hpea", "war3map.w3u", 0, "unsf", "")},
         ""},
        {"two records of one pair: their comments joined, in order, and the first's translation",
         {translated("hfoo", "war3mapSkin.w3u", "unam", 7, {"Knight"}, {"Ritter"}),
          literal("hfoo", "war3mapSkin.w3u", 0, "upro", "Sir"),
          translated("hfoo", "war3map.w3u", "unam", 5, {"Knight"}, {"Reiter"}),
          translated("hfoo", "war3mapSkin.w3u", "unam", 7, {"Knight"}, {"Ritter"}),
          literal("hfoo", "war3map.w3u", 0, "unam", "Knight")},
         "\n#. TRIGSTR_5\n#. TRIGSTR_7\n#: war3mapSkin.w3u war3map.w3u\nmsgctxt \"hfoo/unam\"\nmsgid \"Knight\"\n"
         "msgstr \"Ritter\"\n"
         "\n#: war3mapSkin.w3u\nmsgctxt \"hfoo/upro\"\nmsgid \"Sir\"\nmsgstr \"\"\n"},
        {"the same text as a block of lines and as literal text is one pair, as the map shows it",
         {translated("hfoo", "war3map.w3u", "unam", 1, {"A\r\nB\r", true, true}, {"C"}),
          literal("hfoo", "war3map.w3u", 0, "unam", "A\nB")},
         "\n#. TRIGSTR_1\n#: war3map.w3u\nmsgctxt \"hfoo/unam\"\nmsgid \"\"\n\"A\\n\"\n\"B\"\nmsgstr \"C\"\n"},
        {"a line of a table whose lines end in CR LF, and of one whose end in LF: one pair, without the CR",
         {translated("hpea", "war3map.w3u", "unam", 2, {"Villager\r", false, true}, {"Dorfbewohner\r", false, true}),
          translated("hpea", "war3map.w3u", "unam", 2, {"Villager", false, true}, {"Bauer", false, true})},
         "\n#. TRIGSTR_2\n#: war3map.w3u\nmsgctxt \"hpea/unam\"\nmsgid \"Villager\"\nmsgstr \"Dorfbewohner\"\n"},
        {"texts that a catalog would read as one, but for a CR that ends a line: one pair",
         {literal("hfoo", "war3map.w3u", 0, "unam", "Foo\r"),
          translated("hfoo", "war3map.w3u", "unam", 2, {"Foo\r\r", false, true}, {"Bar", false, true}),
          translated("hfoo", "war3map.w3u", "unam", 3, {"Foo", false, true}, {"Baz", false, true})},
         "\n#. TRIGSTR_2\n#. TRIGSTR_3\n#: war3map.w3u\nmsgctxt \"hfoo/unam\"\nmsgid \"Foo\\r\"\nmsgstr \"\"\n"},
        {"the label of a text's field, and its level where it is not 0",
         {[] {
              NameRecord record = literal("A000", "war3map.w3a", 0, "atp1", "Cast");
              record.label = "Tooltip";
              record.level = 2;
              return record;
          }(),
          [] {
              NameRecord record = literal("A000", "war3map.w3a", 0, "ahky", "C");
              record.label = "Hotkey";
              record.level = 0;
              return record;
          }()},
         "\n#. Tooltip, level 2\n#: war3map.w3a\nmsgctxt \"A000/atp1:2\"\nmsgid \"Cast\"\nmsgstr \"\"\n"
         "\n#. Hotkey\n#: war3map.w3a\nmsgctxt \"A000/ahky\"\nmsgid \"C\"\nmsgstr \"\"\n"},
        {"texts of the map's own: their member is their context, and two of one text in one member one pair",
         {[] {
              NameRecord record{"", ObjectTable::kStandard, "war3map.w3i", 0, "", 1, {"Castle\r", false, true},
                                Resolution::kDefault, "deDE"};
              record.kind = &unitnames::kMapKind;
              return record;
          }(),
          [] {
              NameRecord record{"", ObjectTable::kStandard, "war3map.w3i", 0, "", 7, {"Castle"}, Resolution::kDefault,
                                "deDE"};
              record.kind = &unitnames::kMapKind;
              return record;
          }()},
         "\n#. TRIGSTR_1\n#. TRIGSTR_7\n#: war3map.w3i\nmsgctxt \"war3map.w3i\"\nmsgid \"Castle\"\nmsgstr \"\"\n"},
        {"a translation that breaks gettext's line-feed rule: kept, and fuzzy",
         {translated("hfoo", "war3map.w3u", "unsf", 1, {"Line\n"}, {"Zeile"}),
          translated("hfoo", "war3map.w3u", "unam", 2, {"\nLine"}, {"\nZeile\n"}),
          translated("hfoo", "war3map.w3u", "upro", 3, {"First\r\nSecond\r", true, true},
                     {"Erste\r\nZweite\r\n\r", true, true})},
         "\n#. TRIGSTR_1\n#: war3map.w3u\n#, fuzzy\nmsgctxt \"hfoo/unsf\"\nmsgid \"Line\\n\"\nmsgstr \"Zeile\"\n"
         "\n#. TRIGSTR_2\n#: war3map.w3u\n#, fuzzy\nmsgctxt \"hfoo/unam\"\nmsgid \"\"\n\"\\n\"\n\"Line\"\n"
         "msgstr \"\"\n\"\\n\"\n\"Zeile\\n\"\n"
         // A block of lines ends in a line feed where its last line is empty.
         "\n#. TRIGSTR_3\n#: war3map.w3u\n#, fuzzy\nmsgctxt \"hfoo/upro\"\nmsgid \"\"\n\"First\\n\"\n\"Second\"\n"
         "msgstr \"\"\n\"Erste\\n\"\n\"Zweite\\n\"\n"},
        {"quotes, backslashes, CR, TAB and other control bytes",
         {literal("h\"\\o", "war3map.w3u", 0, "unam", "Say \"hi\"\\\t\x01\x1F\x7F\rend\n")},
         "\n#: war3map.w3u\nmsgctxt \"h\\\"\\\\o/unam\"\nmsgid \"Say \\\"hi\\\"\\\\\\t\\001\\037\\177\\rend\\n\"\nmsgstr \"\"\n"},
        {"text and object codes that are not UTF-8: replaced, and their bytes in base64",
         {translated("h\xFF", "war3map.w3u", "unam", 4, {"\xC4\xE0 x"}, {"\xE9t\xE9"}),
          translated("h\xFE", "war3map.w3u", "unam", 4, {"\xC4\xE0 x"}, {"other"}),
          literal("hfoo", "war3map.w3u", 0, "unam", "\xC3\xA9t\xC3\xA9")},
         "\n#. TRIGSTR_4\n#. object_base64: aP4=\n#. object_base64: aP8=\n#. text_base64: xOAgeA==\n"
         "#. translation_base64: 6XTp\n#: war3map.w3u\n"
         "msgctxt \"h\xEF\xBF\xBD/unam\"\nmsgid \"\xEF\xBF\xBD\xEF\xBF\xBD x\"\nmsgstr \"\xEF\xBF\xBDt\xEF\xBF\xBD\"\n"
         "\n#: war3map.w3u\nmsgctxt \"hfoo/unam\"\nmsgid \"\xC3\xA9t\xC3\xA9\"\nmsgstr \"\"\n"},
        {"gettext's separator of context and message, 0x04: shown as U+FFFD, its bytes in base64",
         {literal("h\x04o", "war3map.w3u", 0, "unam", "a\x04" "b")},
         "\n#. object_base64: aARv\n#. text_base64: YQRi\n#: war3map.w3u\n"
         "msgctxt \"h\xEF\xBF\xBDo/unam\"\nmsgid \"a\xEF\xBF\xBD" "b\"\nmsgstr \"\"\n"},
        {"a set after the first: its index in the context",
         {literal("hpea", "war3mapSkin.w3u", 2, "unsf", "(Builder)"), literal("hpea", "war3mapSkin.w3u", 0, "unsf", "(Builder)")},
         "\n#: war3mapSkin.w3u\nmsgctxt \"hpea/unsf/2\"\nmsgid \"(Builder)\"\nmsgstr \"\"\n"
         "\n#: war3mapSkin.w3u\nmsgctxt \"hpea/unsf\"\nmsgid \"(Builder)\"\nmsgstr \"\"\n"},
    };
    for (const CatalogCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(catalog(c.records), header("de_DE") + c.entries);
    }
}

// A text that is longer than a slice of the output, with a character of
// several bytes across the slice's end, is written whole and no further:
// the bytes after the text are not its own.
TEST(PoCatalog, WritesLongTextsWhole) {
    const std::string longer = std::string((std::size_t{64} << 10) - 1, 'x') + "\xC3\xA9" + "y\"after";
    const unitnames::TriggerString text{std::string_view(longer).substr(0, longer.size() - 7)};
    EXPECT_EQ(catalog({literal("hfoo", "war3map.w3u", 0, "unam", "")}), header("de_DE"));
    NameRecord record = literal("hfoo", "war3map.w3u", 0, "unam", "");
    record.text = text;
    EXPECT_EQ(catalog({record}), header("de_DE") + "\n#: war3map.w3u\nmsgctxt \"hfoo/unam\"\nmsgid \"" +
                                     std::string(text.text) + "\"\nmsgstr \"\"\n");
}

// A report that grows past what it may hold while the first walk writes it
// may yet be whole once the pairs that came again are written together:
// taken back, it is written again.
TEST(PoCatalog, WritesAgainAReportThatGrewTooLargeInTheFirstWalk) {
    // Takes at most 4 KiB, as the report file takes at most 256 MiB.
    class SmallReport : public std::stringbuf {
    protected:
        std::streamsize xsputn(const char* bytes, std::streamsize count) override {
            if (str().size() + static_cast<std::size_t>(count) > 4096) return 0;
            return std::stringbuf::xsputn(bytes, count);
        }
    };
    SmallReport buffer;
    std::ostream report(&buffer);
    unitnames::ReportContext context{"map.w3x", "", "unitnames 9.9"};
    context.rewind = [&] {
        buffer.str("");
        report.clear();
        return true;
    };
    const std::string name(200, 'n');
    const auto writer = unitnames::makeNameWriter(ReportFormat::kPo, report, context);
    do {
        for (int i = 0; i < 100; ++i) writer->write(untranslated("unam", i, name.c_str(), Resolution::kDefault));
    } while (writer->walkAgain());
    EXPECT_EQ(writer->finish(), std::nullopt);
    EXPECT_TRUE(report);
    EXPECT_TRUE(buffer.str().ends_with("#. TRIGSTR_99\n#: war3map.w3u\nmsgctxt \"hpea/unam\"\nmsgid \"" + name +
                                       "\"\nmsgstr \"\"\n"))
        << buffer.str();
}

// Without a language, a template: no translations, no language.
TEST(PoCatalog, WithoutALanguageIsATemplate) {
    NameRecord record = untranslated("unam", 2, "Villager", Resolution::kDefault);
    record.locale = {};
    EXPECT_EQ(catalog({record}, ""),
              header("") + "\n#. TRIGSTR_2\n#: war3map.w3u\nmsgctxt \"hpea/unam\"\nmsgid \"Villager\"\nmsgstr \"\"\n");
}

// A name that comes once takes a few bits of memory; one that comes again
// takes its own, within a bound: past it, the writer takes no more records
// and says why.
TEST(PoCatalog, RefusesToTakeMoreThanItsMemory) {
    // Object codes of eight digits; the records are views.
    constexpr std::size_t kNames = 1'500'000;
    std::string codes(8 * kNames, '0');
    for (std::size_t count = 0; count < kNames; ++count) {
        for (std::size_t rest = count, at = 8 * count + 7; rest > 0; rest /= 10, --at) codes[at] = char('0' + rest % 10);
    }
    const auto name = [&](std::size_t count) {
        return NameRecord{std::string_view(codes).substr(8 * count, 8), ObjectTable::kStandard, "war3map.w3u", 0,
                          "unam", std::nullopt, {"x"}};
    };
    // As the run says how much object data the walk reads.
    const unitnames::ReportContext context{"map.w3x", "", "unitnames 9.9", kNames * unitnames::kLeastNameBytes};
    // Given the names, the writer asks for them again, and writes them then.
    const auto walks = [&](unitnames::NameWriter& writer, std::size_t names, int times) {
        bool taken = true;
        do {
            for (std::size_t count = 0; taken && count < times * names; ++count) taken = writer.write(name(count % names));
        } while (taken && writer.walkAgain());
        return taken;
    };
    {
        // A million and a half names, each once (more than twice as many as
        // the benchmark's largest map has), and 300,000, each three times.
        for (const auto& [names, times] : {std::pair{kNames, 1}, std::pair{std::size_t{300'000}, 3}}) {
            std::ostringstream report;
            const auto writer = unitnames::makeNameWriter(ReportFormat::kPo, report, context);
            EXPECT_TRUE(walks(*writer, names, times));
            EXPECT_EQ(writer->finish(), std::nullopt);
            EXPECT_TRUE(report.str().ends_with("msgctxt \"" + std::string(name(names - 1).object) +
                                               "/unam\"\nmsgid \"x\"\nmsgstr \"\"\n"));
        }
    }
    // A million and a half names, each twice.
    std::ostringstream report;
    const auto writer = unitnames::makeNameWriter(ReportFormat::kPo, report, context);
    EXPECT_FALSE(walks(*writer, kNames, 2));
    EXPECT_EQ(writer->finish(), "the catalog would take more than 64 MiB of memory to find the names that come more "
                                "than once, the most the tool takes for it");
    EXPECT_EQ(report.str(), "");
}

}  // namespace
