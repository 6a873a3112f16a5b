// A map with a catalog's translations in it (-f map): the translations of
// the texts that references give go to the blocks of their numbers, as a
// table of -f wts takes them; a translated literal text turns its field into
// a reference to a new number (a literal of the script, the literal: quotes
// or brackets and all), whose block holds the translation, and, where
// the translations go to a language's table, whose block in the default
// table holds the literal text as it was, so that every other language shows
// what it showed before.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/name_record.h"
#include "strings/trigger_string_table.h"
#include "writeback/catalog_translations.h"

namespace unitnames {

// The members of a translated map that changed.
struct TranslatedMap {
    struct Member {
        std::string_view name;  // as the records name it
        std::string bytes;
    };
    // The table the translations go to, where it changed.
    std::optional<std::string> table;
    // Where that table is a language's: the default one, where it takes the
    // literal texts turned into references.
    std::optional<std::string> defaultTable;
    // The members of object data whose fields, and the scripts whose
    // literals, were turned into references, in the order of the report.
    std::vector<Member> members;

    std::uint64_t blocks = 0;                 // written into the table
    std::uint64_t literalsTurned = 0;         // literal texts of object data that are references now
    std::uint64_t scriptLiteralsTurned = 0;   // literals of the scripts that are references now
    std::uint64_t literalsKept = 0;           // translated literal texts left literal
};

class MapTranslation : public NameWriter {
public:
    explicit MapTranslation(const TranslationCatalog& catalog) : translations_(catalog, true) {}

    bool write(const NameRecord& record) override { return translations_.take(record); }
    // Refuses what cannot be taken, and throws RunError for a catalog none
    // of whose translations is of a text of the map.
    std::optional<std::string> finish() override;

    // The translations written into `table`, with `defaults` the default
    // table where `table` is a language's (null where it is the default one
    // itself). Literal texts take new numbers from `firstFreeNumber` on, as
    // long as a table can read them. `memberBytes` gives the bytes of a
    // member of object data or a script, which the records' literals are
    // views of. Call once, after finish.
    TranslatedMap translate(const TriggerStringTable& table, const TriggerStringTable* defaults,
                            std::int64_t firstFreeNumber,
                            const std::function<std::string_view(std::string_view member)>& memberBytes);

    // What the notice says was not written, and the translations written
    // that have problems: "F fuzzy entries, ...; P translations with
    // problems: -f check lists them".
    std::string notWritten(const TranslatedMap& map);

private:
    CatalogTranslations translations_;
};

// The reference that a field turned into one gets: "TRIGSTR_" and the
// number in at least three digits, as editors write them.
std::string triggerStringReference(std::int32_t number);

}  // namespace unitnames
