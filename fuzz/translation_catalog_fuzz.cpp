// The catalog reader over arbitrary text, then the catalog written into a
// small trigger-string table for three names: whatever the catalog, the
// reader ends in its entries or in a fault naming a line, and each
// translation written reads back from the table exactly (a line feed
// without CR as CR LF), every other text as it was.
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

using namespace unitnames;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

// Line ends of both kinds, and a block left open at the end, which new
// blocks must not fall into.
const std::string kTable =
    "\xEF\xBB\xBFSTRING 1\r\n{\r\nOne\r\n}\r\nSTRING 2\n{\nTwo\n}\n// kept\nSTRING 4\n{\nFour\n}\nSTRING 5\n{\nopen\n";

// What a block of the table reads back as for a translation.
std::string readBack(std::string_view translation) {
    std::string text;
    for (std::size_t at = 0; at < translation.size(); ++at) {
        if (translation[at] == '\n' && (at == 0 || translation[at - 1] != '\r')) text += '\r';
        text += translation[at];
    }
    return text;
}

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
    }

    // Three names: two references, one of them to a number the table lacks,
    // and a literal text.
    const TriggerStringTable defaults("STRING 1\n{\nOne\n}\nSTRING 3\n{\nThree\n}\n");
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
    for (const auto& [number, name] : {std::pair{1, &names[0]}, std::pair{3, &names[1]}}) {
        const std::optional<CatalogKey> key = catalogKeyOf(*name);
        const std::optional<std::size_t> index = catalog->find(*key);
        const std::optional<TranslationCatalog::Entry> entry =
            index ? std::optional(catalog->entry(*index)) : std::nullopt;
        const bool translated = entry && !entry->fuzzy && !entry->plural && !entry->translation.empty();
        const std::string expected = translated ? readBack(entry->translation) : table.entry(number).str();
        check(written.entry(number).str() == expected);
    }
    // Blocks no name uses stay as they were, where the table had them.
    check(written.entry(2).str() == "Two" && written.entry(4).str() == "Four" && !written.find(5));
    check(written.unclosedBlock().has_value());
    check(report.str().starts_with("\xEF\xBB\xBFSTRING 1\r\n{\r\n"));
    return 0;
}
