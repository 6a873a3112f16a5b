// A catalog's translations written into a trigger-string table: the bytes
// written, for tables of every shape, and what the tool then reads from
// them: each translation exactly, as the map shows it, every other text as
// it was.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/name_writers.h"
#include "catalog/translation_catalog.h"
#include "common/run_error.h"
#include "strings/trigger_string_table.h"

using namespace std::string_literals;
using unitnames::NameRecord;
using unitnames::ObjectTable;
using unitnames::Resolution;
using unitnames::TranslationCatalog;
using unitnames::TriggerStringTable;

namespace {

// A name the walk gives: a reference to `number`, resolved through `table`,
// or (without a number) literal text.
NameRecord name(const char* object, std::optional<std::int32_t> number, const TriggerStringTable& table,
                const char* literal = "") {
    NameRecord record{object, ObjectTable::kStandard, "war3map.w3u", 0, "unam", number, {literal}};
    if (number) {
        const std::optional<unitnames::TriggerString> found = table.find(*number);
        record.text = found.value_or(unitnames::TriggerString{});
        record.resolved = found ? Resolution::kDefault : Resolution::kMissing;
    }
    return record;
}

struct Written {
    std::string table;
    std::string notice;
};

// A writer of the table `base` with the translations of a catalog written
// into it, and what it writes to.
struct TableWriter {
    TableWriter(const std::string& base, const std::string& catalogText)
        : table(base), catalog(catalogText, "c.po", "", std::uint64_t{1} << 30) {
        unitnames::ReportContext context;
        context.catalog = &catalog;
        context.table = &table;
        writer = unitnames::makeNameWriter(unitnames::ReportFormat::kWts, report, context);
    }
    const TriggerStringTable table;
    const TranslationCatalog catalog;
    std::ostringstream report;
    std::unique_ptr<unitnames::NameWriter> writer;
};

// `base` with the translations of `catalog` written into it, for the names
// that `names` gives, resolved through `defaults`.
Written written(const std::string& base, const std::string& catalogText, const TriggerStringTable& defaults,
                const std::vector<std::pair<const char*, std::optional<std::int32_t>>>& names) {
    TableWriter table(base, catalogText);
    for (const auto& [object, number] : names) EXPECT_TRUE(table.writer->write(name(object, number, defaults, object)));
    EXPECT_FALSE(table.writer->walkAgain());
    EXPECT_EQ(table.writer->finish(), std::nullopt);
    return {table.report.str(), table.writer->notices().at(0)};
}

std::string entry(const std::string& context, const std::string& source, const std::string& translation,
                  bool fuzzy = false) {
    return std::string(fuzzy ? "#, fuzzy\n" : "") + "msgctxt \"" + context + "\"\nmsgid \"" + source + "\"\nmsgstr \"" +
           translation + "\"\n\n";
}

std::string notice(int written, int fuzzy, int unmatched, int literal, int disagreeing, int problems = 0,
                   int script = 0) {
    const auto count = [](int n, const std::string& one, const std::string& many) {
        return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    return "c.po: " + count(written, "block", "blocks") + " of trigger strings written; not written: " +
           count(fuzzy, "fuzzy entry", "fuzzy entries") + ", " +
           count(unmatched, "entry that matches no name of the map", "entries that match no name of the map") + ", " +
           count(literal, "name that the object data gives as text", "names that the object data gives as text") + ", " +
           count(script, "text that the script gives as a literal", "texts that the script gives as literals") + ", " +
           count(disagreeing, "number with two translations (the first kept)",
                 "numbers with two translations (the first kept)") +
           "; " +
           (problems == 0 ? "0 translations with problems"
                          : count(problems, "translation with problems", "translations with problems") +
                                ": -f check lists them");
}

TEST(TriggerStringTableWriter, WritesTheTranslationsAndKeepsEveryOtherByte) {
    struct Case {
        const char* name;
        std::string defaults;  // the map's default trigger strings
        std::string base;      // the table written into
        std::string catalog;
        std::vector<std::pair<const char*, std::optional<std::int32_t>>> names;
        std::string table;                            // what is written
        std::vector<std::pair<int, std::string>> reads;  // what the tool reads from it
        std::string notice;
    };
    const std::string defaults = "STRING 1\n{\nOne\n}\nSTRING 2\n{\nTwo\n}\nSTRING 3\n{\nThree\n}\n";
    const std::vector<Case> cases = {
        {"a block of a table with line feeds",
         defaults, "STRING 1\n{\nEins\n}\n// note\n\nSTRING 2\n{\nZwo\n}\n",
         entry("a/unam", "Two", "Zwei"), {{"a", 2}},
         "STRING 1\n{\nEins\n}\n// note\n\nSTRING 2\n{\nZwei\n}\n", {{1, "Eins"}, {2, "Zwei"}}, notice(1, 0, 0, 0, 0)},
        {"a table with a byte-order mark and CR LF, a catalog of version 1.2 (a CR at the end of each string): "
         "written in the table's line ends",
         defaults, "\xEF\xBB\xBFSTRING 1\r\n// Eins\r\n{\r\nEins\r\n}\r\n\r\nSTRING 2\r\n{\r\nZwo\r\n}\r\n",
         entry("a/unam", "Two", "Zwei\\r"), {{"a", 2}},
         "\xEF\xBB\xBFSTRING 1\r\n// Eins\r\n{\r\nEins\r\n}\r\n\r\nSTRING 2\r\n{\r\nZwei\r\n}\r\n",
         {{1, "Eins"}, {2, "Zwei"}}, notice(1, 0, 0, 0, 0)},
        {"a translation in a table with CR LF: written in its line ends",
         defaults, "STRING 2\r\n{\r\nZwo\r\n}\r\n", entry("a/unam", "Two", "Zwei"), {{"a", 2}},
         "STRING 2\r\n{\r\nZwei\r\n}\r\n", {{2, "Zwei"}}, notice(1, 0, 0, 0, 0)},
        {"lines in a table with line feeds; a catalog of version 1.2 wrote CR CR LF between lines",
         defaults, "STRING 2\n{\nZwo\n}\nSTRING 3\n{\nDrei\n}\n",
         entry("a/unam", "Two", "Erste\\r\\r\\nZweite\\r") + entry("b/unam", "Three", "Erste\\nZweite\\n"),
         {{"a", 2}, {"b", 3}},
         "STRING 2\n{\nErste\nZweite\n}\nSTRING 3\n{\nErste\nZweite\n\n}\n",
         // Lines where the texts have one: listed by -f check, written all the same.
         {{2, "Erste\nZweite"}, {3, "Erste\nZweite\n"}}, notice(2, 0, 0, 0, 0, 2)},
        {"lines in a table with CR LF: each line in its line ends; a CR within a line kept",
         defaults, "STRING 2\r\n{\r\nZwo\r\n}\r\nSTRING 3\r\n{\r\nDrei\r\n}\r\n",
         entry("a/unam", "Two", "Erste\\nZweite") + entry("b/unam", "Three", "\\nA\\rB\\n"), {{"a", 2}, {"b", 3}},
         "STRING 2\r\n{\r\nErste\r\nZweite\r\n}\r\nSTRING 3\r\n{\r\n\r\nA\rB\r\n\r\n}\r\n",
         {{2, "Erste\nZweite"}, {3, "\nA\rB\n"}}, notice(2, 0, 0, 0, 0, 2)},
        {"a number stored twice: the block that wins is changed, the other kept",
         defaults, "STRING 2\n{\nErste\n}\nSTRING 2\n{\nZweite\n}\nSTRING 002\n{\n\0cut\n}\n"s,
         entry("a/unam", "Two", "Zwei"), {{"a", 2}},
         "STRING 2\n{\nErste\n}\nSTRING 2\n{\nZweite\n}\nSTRING 002\n{\nZwei\n}\n", {{2, "Zwei"}},
         notice(1, 0, 0, 0, 0)},
        {"numbers the table lacks: new blocks at the end, ascending, in the table's line ends",
         defaults, "STRING 1\r\n{\r\nEins\r\n}", entry("b/unam", "Three", "Drei") + entry("a/unam", "Two", "Zwei\\r"),
         {{"b", 3}, {"a", 2}},
         "STRING 1\r\n{\r\nEins\r\n}\r\n\r\nSTRING 2\r\n{\r\nZwei\r\n}\r\n\r\nSTRING 3\r\n{\r\nDrei\r\n}\r\n",
         {{1, "Eins"}, {2, "Zwei"}, {3, "Drei"}}, notice(2, 0, 0, 0, 0)},
        {"a new table: a byte-order mark and CR LF",
         defaults, "", entry("a/unam", "Two", "Zwei") + entry("b/unam", "One", "Eins"), {{"a", 2}, {"b", 1}},
         "\xEF\xBB\xBFSTRING 1\r\n{\r\nEins\r\n}\r\n\r\nSTRING 2\r\n{\r\nZwei\r\n}\r\n", {{1, "Eins"}, {2, "Zwei"}},
         notice(2, 0, 0, 0, 0)},
        {"a table that ends inside a block: new blocks before it, which it would take in",
         defaults, "STRING 1\n{\nEins\n}\n\nSTRING 2\n{\nOffen\n", entry("b/unam", "Three", "Drei"), {{"b", 3}},
         "STRING 1\n{\nEins\n}\n\nSTRING 2\n\nSTRING 3\n{\nDrei\n}\n{\nOffen\n", {{1, "Eins"}, {3, "Drei"}},
         notice(1, 0, 0, 0, 0)},
        {"a text not UTF-8, which the catalog shows replaced, written back as it showed: left as it is",
         "STRING 2\n{\nF\xE9" "e\n}\n", "STRING 2\r\n{\r\nF\xE9" "e\r\n}\r\n",
         entry("a/unam", "F\xEF\xBF\xBD" "e", "F\xEF\xBF\xBD" "e\\r"), {{"a", 2}}, "STRING 2\r\n{\r\nF\xE9" "e\r\n}\r\n",
         {{2, "F\xE9" "e"}}, notice(0, 0, 0, 0, 0)},
        {"a block that shows the translation already is left as it is, from a catalog of either version",
         defaults, "STRING 2\r\n{\r\nZwei\r\n}\r\nSTRING 3\r\n{\r\nA\r\nB\r\n}\r\n",
         entry("a/unam", "Two", "Zwei") + entry("b/unam", "Three", "A\\r\\r\\nB\\r"), {{"a", 2}, {"b", 3}},
         "STRING 2\r\n{\r\nZwei\r\n}\r\nSTRING 3\r\n{\r\nA\r\nB\r\n}\r\n", {{2, "Zwei"}, {3, "A\nB"}},
         notice(0, 0, 0, 0, 0, 1)},
        {"lines that end in CR CR LF, from the table's own catalog: matched, and left as they are",
         "STRING 2\r\n{\r\nTwo\r\r\n}\r\n", "STRING 2\r\n{\r\nZwei\r\r\n}\r\n", entry("a/unam", "Two\\r", "Zwei\\r"),
         {{"a", 2}}, "STRING 2\r\n{\r\nZwei\r\r\n}\r\n", {{2, "Zwei\r"}}, notice(0, 0, 0, 0, 0)},
        {"what a table cannot carry: fuzzy, matching no name, literal text, two translations of one number",
         defaults, "STRING 2\n{\nZwo\n}\n",
         entry("a/unam", "Two", "Zwei") + entry("b/unam", "Two", "Zwo!") + entry("c/unam", "Three", "Drei", true) +
             entry("d/unam", "d", "Literal") + entry("e/unam", "Gone", "Weg") + entry("f/unam", "Two", ""),
         {{"a", 2}, {"b", 2}, {"c", 3}, {"d", std::nullopt}, {"f", 2}},
         "STRING 2\n{\nZwei\n}\n", {{2, "Zwei"}}, notice(1, 1, 1, 1, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TriggerStringTable defaultTable(c.defaults);
        const Written result = written(c.base, c.catalog, defaultTable, c.names);
        EXPECT_EQ(result.table, c.table);
        EXPECT_EQ(result.notice, c.notice);
        const TriggerStringTable readBack(result.table);
        // Read back as the tool reads trigger strings, as the map shows them.
        for (const auto& [number, text] : c.reads) EXPECT_EQ(readBack.entry(number).shown(), text) << "number " << number;
    }
}

// A translation with a line that begins with "}" would end its block: the
// run fails, naming the catalog's line. A catalog none of whose
// translations is of a name of the map fails too.
TEST(TriggerStringTableWriter, RefusesWhatNoTableCanHold) {
    const TriggerStringTable defaults("STRING 2\n{\nTwo\n}\n");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"msgctxt \"a/unam\"\nmsgid \"Two\"\nmsgstr \"\"\n\"first\\n\"\n\"} second\"\n",
         "c.po:3: the translation has a line that begins with \"}\", which ends a block of trigger strings: no table "
         "can hold it"},
        {"\n\nmsgctxt \"a/unam\"\nmsgid \"Two\"\nmsgstr \"}\"\n",
         "c.po:5: the translation has a line that begins with \"}\", which ends a block of trigger strings: no table "
         "can hold it"},
        {"msgctxt \"b/unam\"\nmsgid \"Two\"\nmsgstr \"Zwei\"\nmsgctxt \"a/unam\"\nmsgid \"Three\"\nmsgstr \"Drei\"\n",
         "c.po: none of its translations is of a name of this map (a catalog of another map, or of an older version "
         "of it: msgmerge it with this map's template)"},
        {"msgctxt \"a/unam\"\nmsgid \"Two\"\nmsgstr \"\"\n",
         "c.po: it holds no translation (a template, or a catalog not yet translated)"},
        {"#, fuzzy\nmsgctxt \"a/unam\"\nmsgid \"Two\"\nmsgstr \"Zwei\"\n",
         "c.po: its translations of this map's names are all fuzzy: a translator checks each and takes its flag away "
         "(\"#, fuzzy\")"},
    };
    for (const auto& [catalogText, message] : cases) {
        SCOPED_TRACE(catalogText);
        TableWriter table("STRING 2\n{\nZwo\n}\n", catalogText);
        table.writer->write(name("a", 2, defaults));
        try {
            table.writer->finish();
            ADD_FAILURE() << "written";
        } catch (const unitnames::RunError& error) {
            EXPECT_EQ(error.messages(), std::vector<std::string>{message});
        }
        EXPECT_EQ(table.report.str(), "");
    }
}

}  // namespace
