#include "writeback/catalog_translations.h"

#include <algorithm>

#include "catalog/catalog_key.h"
#include "catalog/po_text.h"
#include "catalog/translation_catalog.h"
#include "common/run_error.h"

namespace unitnames {

std::string counted(std::uint64_t count, std::string_view one, std::string_view many) {
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

CatalogTranslations::CatalogTranslations(const TranslationCatalog& catalog, bool takesLiterals)
    : catalog_(catalog), takesLiterals_(takesLiterals), matched_(catalog.size()) {}

template <typename Item>
bool CatalogTranslations::roomForOneMore(std::vector<Item>& items) {
    if (items.size() < items.capacity()) return true;
    // The old room stands beside the new one while they are moved.
    const std::size_t old = items.capacity();
    const std::size_t capacity = std::max<std::size_t>(1024, 2 * old);
    held_ += capacity * sizeof(Item);
    if (held_ > kTableWriterMemoryLimit || places_ == 0xFFFFFFFF) {
        tooLarge_ = true;
        return false;
    }
    items.reserve(capacity);
    held_ -= old * sizeof(Item);
    return true;
}

bool CatalogTranslations::take(const NameRecord& record) {
    if (tooLarge_) return false;
    const std::optional<CatalogKey> key = catalogKeyOf(record);
    if (!key) return true;
    const std::optional<std::size_t> index = catalog_.find(*key);
    if (!index) return true;
    matched_[*index] = true;
    const TranslationCatalog::Entry entry = catalog_.entry(*index);
    if (entry.plural || entry.translation.empty()) return true;
    if (entry.fuzzy) {
        fuzzyForAText_ = true;
        return true;
    }
    translatesAText_ = true;
    const auto entryIndex = static_cast<std::uint32_t>(*index);
    // Literal text stands in the object data or the script: no table
    // translates it as it is.
    if (!record.string) {
        ++(record.isScriptLiteral() ? scriptTexts_ : literalTexts_);
        if (!takesLiterals_) return true;
        if (!roomForOneMore(literals_)) return false;
        literals_.push_back({record.member, record.text.text,
                             record.isScriptLiteral() ? record.literal : record.text.text, entryIndex,
                             record.isScriptLiteral()});
        return true;
    }
    if (!roomForOneMore(translations_)) return false;
    translations_.push_back({*record.string, places_++, entryIndex});
    return true;
}

std::optional<std::string> CatalogTranslations::refusal() const {
    if (!tooLarge_) return std::nullopt;
    return "the translations would take more than " + std::to_string(kTableWriterMemoryLimit >> 20) +
           " MiB of memory, the most the tool takes for them";
}

void CatalogTranslations::checkTranslatesTheMap() const {
    if (translatesAText_) return;
    bool translates = false;
    for (std::size_t index = 0; index < catalog_.size() && !translates; ++index) {
        translates = !catalog_.entry(index).translation.empty();
    }
    throw RunError(catalog_.name(),
                   fuzzyForAText_ ? "its translations of this map's names are all fuzzy: a translator checks "
                                    "each and takes its flag away (\"#, fuzzy\")"
                   : translates   ? "none of its translations is of a name of this map (a catalog of another "
                                    "map, or of an older version of it: msgmerge it with this map's template)"
                                  : "it holds no translation (a template, or a catalog not yet translated)");
}

std::string_view CatalogTranslations::translationOf(std::uint32_t entry) const {
    const TranslationCatalog::Entry found = catalog_.entry(entry);
    if (!blockCanHold(found.translation)) {
        throw RunError(catalog_.name() + ":" + std::to_string(found.translationLine),
                       "the translation has a line that begins with \"}\", which ends a block of trigger strings: "
                       "no table can hold it");
    }
    return found.translation;
}

std::vector<BlockEdit> CatalogTranslations::chooseBlocks(const TriggerStringTable& base) {
    // Sorted by number, then place, each number's first kept.
    std::sort(translations_.begin(), translations_.end(), [](const Translation& a, const Translation& b) {
        return a.number != b.number ? a.number < b.number : a.place < b.place;
    });
    std::vector<BlockEdit> blocks;
    for (std::size_t first = 0, next = 0; first < translations_.size(); first = next) {
        const Translation& translation = translations_[first];
        bool disagrees = false;
        for (next = first + 1; next < translations_.size() && translations_[next].number == translation.number;
             ++next) {
            disagrees = disagrees || catalog_.entry(translations_[next].entry).translation !=
                                         catalog_.entry(translation.entry).translation;
        }
        disagreeing_ += disagrees;
        const std::string_view text = translationOf(translation.entry);
        // A block that holds the translation already, or shows as it (a
        // catalog shows what is not UTF-8 replaced), stays as it is.
        const std::optional<TriggerString> stored = base.find(translation.number);
        if (stored && (compareBytes(TextPieces(*stored, false, true), TextPieces({text}, false)) == 0 ||
                       compareBytes(TextPieces(*stored, true, true), TextPieces({text}, false)) == 0)) {
            continue;
        }
        const std::optional<TriggerStringTable::BlockLines> lines = base.blockLines(translation.number);
        blocks.push_back({translation.number, text, lines ? lines->begin : BlockEdit::kNewBlock});
    }
    return blocks;
}

std::string CatalogTranslations::entriesNotWritten() const {
    std::uint64_t fuzzy = 0;
    std::uint64_t unmatched = 0;
    for (std::size_t index = 0; index < catalog_.size(); ++index) {
        const TranslationCatalog::Entry entry = catalog_.entry(index);
        if (entry.translation.empty()) continue;
        if (entry.fuzzy) {
            ++fuzzy;
        } else if (entry.plural || !matched_[index]) {
            ++unmatched;
        }
    }
    return counted(fuzzy, "fuzzy entry", "fuzzy entries") + ", " +
           counted(unmatched, "entry that matches no name of the map", "entries that match no name of the map");
}

}  // namespace unitnames
