// The translations that a catalog gives the texts of a map, taken as the walk
// gives the texts: every record names its default text, and its entry in the
// catalog is found by the context and source text that a catalog of the map
// gives it (see catalog/catalog_key.h). A translation that is not fuzzy and
// says something is taken: for a text given by a reference, for the number
// the reference uses; for literal text, for the field that holds it. What the
// catalog says that no table takes is counted. Each translation taken is
// checked against its text for the game's codes (see translation_checks.h),
// a tooltip's with its object's hotkey.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "records/name_record.h"
#include "strings/trigger_string_table.h"
#include "writeback/table_blocks.h"
#include "writeback/translation_checks.h"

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

    // Notes that the map shows the translation of a literal text's entry
    // (chooseBlocks notes those of the blocks).
    void noteShown(std::uint32_t entry) { entries_[entry] |= kShown; }

    // Calls `each(entry, problem)` for each problem of each translation
    // taken, in the catalog's order, an entry's in the order of the checks.
    // Call once every record is in.
    void forEachProblem(const std::function<void(std::size_t entry, const TranslationProblem& problem)>& each);
    // How many entries' translations were taken.
    std::uint64_t translationsTaken() const;
    // "3 translations with problems: -f check lists them", of those the map
    // shows as noted; "0 translations with problems" where none has one.
    std::string translationsWithProblems();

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
    // A hotkey of one character, as the walk gave it: for the tooltip of its
    // object and level.
    struct Hotkey {
        const ObjectKind* kind;
        std::string_view object;
        std::string_view tooltip;  // the field
        std::int32_t level;        // 0 where the kind has none
        std::string_view key;
        // What the map shows for it, one character; empty where its
        // translation is not one, which its own check lists.
        std::string_view shownKey;
        bool translated;
    };
    // A tooltip taken that may show its hotkey in colour, and that hotkey
    // once paired.
    struct Tooltip {
        const ObjectKind* kind;
        std::string_view object;
        std::string_view field;
        std::int32_t level;
        std::uint32_t entry;
        std::optional<TooltipHotkey> hotkey = std::nullopt;
    };
    // Notes a hotkey, or a tooltip taken as `taken`, for the two to be
    // paired. False once they would take more than the memory limit.
    bool noteHotkeyOrTooltip(const NameRecord& record, std::optional<std::uint32_t> taken);
    // Pairs each tooltip with its object's hotkey: that of the tooltip's
    // level, else that without a level (or of level 0); of several, the last
    // the walk gives (a skin twin's, which the game reads after its member).
    void pairTooltips();
    // An entry taken, as its checks read it.
    CheckedTranslation checked(std::size_t entry) const;
    // Makes room for one more of `items`, within the memory limit.
    template <typename Item>
    bool roomForOneMore(std::vector<Item>& items);

    // What is known of each entry of the catalog.
    static constexpr std::uint8_t kMatched = 1;  // it matches a text of the map
    static constexpr std::uint8_t kTaken = 2;    // and its translation is taken
    static constexpr std::uint8_t kHotkey = 4;   // a hotkey's
    static constexpr std::uint8_t kShown = 8;    // the map shows its translation

    const TranslationCatalog& catalog_;
    bool takesLiterals_;
    std::vector<std::uint8_t> entries_;  // by the catalog's entries
    std::vector<Translation> translations_;
    std::vector<Literal> literals_;
    std::vector<Hotkey> hotkeys_;
    std::vector<Tooltip> tooltips_;
    bool paired_ = false;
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
