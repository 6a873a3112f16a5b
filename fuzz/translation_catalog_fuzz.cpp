// The catalog reader over arbitrary text, then the catalog written into a
// small trigger-string table for three names and a text of the map's own:
// whatever the catalog, the reader ends in its entries (as the map shows
// texts: no CR before a line feed or at the end) or in a fault naming a
// line, and each translation written reads back from the table exactly, as
// the map shows it, every other text as it was; each entry's translation
// checked against its text, each problem on one line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "app/name_writers.h"
#include "catalog/catalog_key.h"
#include "catalog/translation_catalog.h"
#include "common/run_error.h"
#include "report/utf8.h"
#include "strings/trigger_string_table.h"
#include "writeback/translation_checks.h"

using namespace unitnames;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

// Line ends of both kinds, and a block left open at the end, which new
// blocks must not fall into.
const std::string kTable =
    "\xEF\xBB\xBFSTRING 1\r\n{\r\nOne\r\n}\r\nSTRING 2\n{\nTwo\n}\n// kept\nSTRING 4\n{\nFour\n}\nSTRING 5\n{\nopen\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::optional<TranslationCatalog> catalog;
    try {
        catalog.emplace(text, "f.po", "deDE", std::uint64_t{64} << 20);
    } catch (const RunError& error) {
        // A fault names the catalog, and for a syntax error its line.
        check(error.messages().size() == 1 && error.messages()[0].starts_with("f.po"));
        return 0;
    }
    for (std::size_t index = 0; index < catalog->size(); ++index) {
        const TranslationCatalog::Entry entry = catalog->entry(index);
        check(isValidUtf8(entry.context) && isValidUtf8(entry.source) && isValidUtf8(entry.translation));
        check(entry.line >= 1 && entry.translationLine >= entry.line);
        for (const std::string_view string : {entry.source, entry.translation}) {
            check(!string.ends_with('\r') && string.find("\r\n") == std::string_view::npos);
        }
        // Checked as a hotkey's and as a tooltip's: each problem on one line.
        const std::string_view key = isOneCharacter(entry.source) ? entry.source : "V";
        const CheckedTranslation checked{entry.source, entry.translation, true, TooltipHotkey{key, key, false}};
        forEachTranslationProblem(checked, [](const TranslationProblem& problem) {
            check(!problem.message.empty() && problem.message.find_first_of("\r\n") == std::string::npos);
        });
    }

    // Three names: two references, one of them to a number the table lacks,
    // and a literal text.
    const TriggerStringTable defaults("STRING 1\n{\nOne\n}\nSTRING 3\n{\nThree\n}\nSTRING 6\r\n{\r\nMap\r\n}\r\n");
    const TriggerStringTable table(kTable);
    std::ostringstream report;
    ReportContext context;
    context.catalog = &*catalog;
    context.table = &table;
    const auto writer = makeNameWriter(ReportFormat::kWts, report, context);
    const NameRecord names[] = {
        {"a", ObjectTable::kStandard, "war3map.w3u", 0, "unam", 1, defaults.entry(1), Resolution::kDefault},
        {"b", ObjectTable::kStandard, "war3map.w3u", 0, "unam", 3, defaults.entry(3), Resolution::kDefault},
        {"c", ObjectTable::kStandard, "war3map.w3u", 0, "unam", std::nullopt, {"Literal"}},
        {"", ObjectTable::kStandard, "war3map.w3i", 0, "", 6, defaults.entry(6), Resolution::kDefault, {}, {},
         &kMapKind},
    };
    for (const NameRecord& name : names) check(writer->write(name));
    try {
        check(!writer->finish());
    } catch (const RunError& error) {
        check(error.messages().size() == 1 && error.messages()[0].starts_with("f.po"));
        check(report.str().empty());
        return 0;
    }
    const TriggerStringTable written(report.str());
    for (const auto& [number, name] : {std::pair{1, &names[0]}, std::pair{3, &names[1]}, std::pair{6, &names[3]}}) {
        const std::optional<CatalogKey> key = catalogKeyOf(*name);
        const std::optional<std::size_t> index = catalog->find(*key);
        const std::optional<TranslationCatalog::Entry> entry =
            index ? std::optional(catalog->entry(*index)) : std::nullopt;
        const bool translated = entry && !entry->fuzzy && !entry->plural && !entry->translation.empty();
        const std::string expected = translated ? std::string(entry->translation) : table.entry(number).shown();
        check(written.entry(number).shown() == expected);
    }
    // Blocks no name uses stay as they were, where the table had them.
    check(written.entry(2).str() == "Two" && written.entry(4).str() == "Four" && !written.find(5));
    check(written.unclosedBlock().has_value());
    check(report.str().starts_with("\xEF\xBB\xBFSTRING 1\r\n{\r\n"));
    return 0;
}
