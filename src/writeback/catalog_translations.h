// The translations that a catalog gives the texts of a map, taken as the walk
// gives the texts: every record names its default text, and its entry in the
// catalog is found by the context and source text that a catalog of the map
// gives it (see catalog/catalog_key.h). A translation that is not fuzzy and
// says something is taken: for a text given by a reference, for the number
// the reference uses; for literal text, for the field that holds it. What the
// catalog says that no table takes is counted.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "records/name_record.h"
#include "strings/trigger_string_table.h"
#include "writeback/table_blocks.h"

namespace unitnames {

class TranslationCatalog;

// What the translations of a run may take: 16 bytes a reference, so 4
// million.
inline constexpr std::uint64_t kTableWriterMemoryLimit = std::uint64_t{64} << 20;

class CatalogTranslations {
public:
    // A translation of literal text: the member as the records name it, the
    // text, and the bytes of the member it stands as, which a reference
    // replaces: the field's text in object data, the literal with its
    // quotes or brackets in a script.
    struct Literal {
        std::string_view member;
        std::string_view text;
        std::string_view standsAs;
        std::uint32_t entry;  // in the catalog
        bool inScript;
    };

    // With `takesLiterals`, the translations of literal texts are kept;
    // else only counted.
    CatalogTranslations(const TranslationCatalog& catalog, bool takesLiterals);

    const TranslationCatalog& catalog() const { return catalog_; }

    // Takes what the catalog says of the record's text. False once the
    // translations would take more than kTableWriterMemoryLimit.
    bool take(const NameRecord& record);
    // Why the translations cannot all be taken, once every record is in.
    std::optional<std::string> refusal() const;
    // Throws RunError, naming the catalog, when none of its translations is
    // of a text of the map (it holds none, they are all fuzzy, or none
    // matches a text).
    void checkTranslatesTheMap() const;

    // Of each number's translations the first in the report's order, as
    // blocks of `base`, but those whose block shows the translation already.
    // Throws RunError, naming the catalog's line, for a translation that no
    // block can hold. Call once.
    std::vector<BlockEdit> chooseBlocks(const TriggerStringTable& base);

    // The literal texts translated, in the report's order (kept only where
    // asked).
    const std::vector<Literal>& literals() const { return literals_; }
    // The translation of an entry; throws RunError, naming the catalog's
    // line, where no block can hold it.
    std::string_view translationOf(std::uint32_t entry) const;

    // "N fuzzy entries, U entries that match no name of the map, " as the
    // notice counts them.
    std::string entriesNotWritten() const;
    // How many literal texts of the object data, and of the scripts, were
    // translated, and how many numbers had two translations that differ
    // (chooseBlocks counts these).
    std::uint64_t literalTexts() const { return literalTexts_; }
    std::uint64_t scriptTexts() const { return scriptTexts_; }
    std::uint64_t disagreeingNumbers() const { return disagreeing_; }

private:
    // A translation for a number: where its text stands in the report's
    // order, and the entry.
    struct Translation {
        std::int32_t number;
        std::uint32_t place;
        std::uint32_t entry;
    };
    // Makes room for one more of `items`, within the memory limit.
    template <typename Item>
    bool roomForOneMore(std::vector<Item>& items);

    const TranslationCatalog& catalog_;
    bool takesLiterals_;
    std::vector<bool> matched_;  // by the catalog's entries
    std::vector<Translation> translations_;
    std::vector<Literal> literals_;
    std::uint64_t held_ = 0;
    std::uint64_t literalTexts_ = 0;
    std::uint64_t scriptTexts_ = 0;
    std::uint64_t disagreeing_ = 0;
    std::uint32_t places_ = 0;
    bool translatesAText_ = false;
    bool fuzzyForAText_ = false;
    bool tooLarge_ = false;
};

// "1 fuzzy entry", "2 fuzzy entries".
std::string counted(std::uint64_t count, std::string_view one, std::string_view many);

}  // namespace unitnames
