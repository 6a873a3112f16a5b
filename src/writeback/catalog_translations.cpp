/*
 * Collects, record by record, what a catalog says of a map's texts, then settles what goes into
 * the string table and which translations have problems. While the walk runs, take finds each
 * record's entry, marks what it learns in one byte of flags per entry, and queues references,
 * literals, hotkeys and tooltips in lists that share one memory budget. Once the walk is over,
 * chooseBlocks picks one translation per number and marks the entries shown, and pairing joins
 * tooltips to their hotkeys before the problem checks read them. The count of shown translations
 * with problems therefore means something only after the blocks are chosen and the literals noted.
 */
#include "writeback/catalog_translations.h"

#include <algorithm>
#include <tuple>

#include "catalog/catalog_key.h"
#include "catalog/po_text.h"
#include "catalog/translation_catalog.h"
#include "common/run_error.h"

namespace unitnames {

// Only exactly 1 takes the singular, so zero reads as "0 fuzzy entries".
std::string counted(std::uint64_t count, std::string_view one, std::string_view many) {
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// One zeroed flag byte per entry, so an index that the catalog gives can be used in entries_
// directly. The catalog is held by reference and must outlive this object.
CatalogTranslations::CatalogTranslations(const TranslationCatalog& catalog, bool takesLiterals)
    : catalog_(catalog), takesLiterals_(takesLiterals), entries_(catalog.size()) {}

// Growth is done by hand so that it can be charged before it happens. With items of 12 bytes,
// going from 1024 to 2048 adds 24576 to the 12288 already held, so 36864 is compared with the
// limit; 12288 is given back after the move. Callers push one item only after this returns true,
// so the push itself never reallocates.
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
    // A refusal is final: the lists are incomplete from then on, and refusal() reports it.
    if (tooLarge_) return false;
    const std::optional<CatalogKey> key = catalogKeyOf(record);
    const std::optional<std::size_t> index = key ? catalog_.find(*key) : std::nullopt;
    // The entry whose translation the record takes: not fuzzy, and saying
    // something.
    std::optional<std::uint32_t> taken;
    if (index) {
        // Set before the translation is looked at, so a fuzzy or untranslated entry still counts
        // as matching the map.
        entries_[*index] |= kMatched;
        const TranslationCatalog::Entry entry = catalog_.entry(*index);
        if (!entry.plural && !entry.translation.empty()) {
            if (entry.fuzzy) {
                // Kept only to let checkTranslatesTheMap say why nothing was taken.
                fuzzyForAText_ = true;
            } else {
                taken = static_cast<std::uint32_t>(*index);
            }
        }
    }
    // A hotkey counts for its tooltip whether it is translated or not.
    if (!noteHotkeyOrTooltip(record, taken)) return false;
    if (!taken) return true;
    // Set before literals are told apart, so a catalog that translates nothing but literal texts
    // still passes checkTranslatesTheMap, even where literals are not kept.
    translatesAText_ = true;
    entries_[*taken] |= kTaken;
    // Literal text stands in the object data or the script: no table
    // translates it as it is.
    if (!record.string) {
        // Counted before the test of takesLiterals_, so the totals are right for runs that only
        // report them.
        ++(record.isScriptLiteral() ? scriptTexts_ : literalTexts_);
        if (!takesLiterals_) return true;
        if (!roomForOneMore(literals_)) return false;
        // The last view must point into the member's own bytes, because the map translation works
        // out the edit's offset from its address.
        literals_.push_back({record.member, record.text.text,
                             record.isScriptLiteral() ? record.literal : record.text.text, *taken,
                             record.isScriptLiteral()});
        return true;
    }
    if (!roomForOneMore(translations_)) return false;
    // The place rises with each reference taken, and later decides which of several translations
    // for one number came first.
    translations_.push_back({*record.string, places_++, *taken});
    return true;
}

// Returns true also when there is nothing to note; false means only that memory ran out. Map texts
// are sorted out first, so their kind is never read.
bool CatalogTranslations::noteHotkeyOrTooltip(const NameRecord& record, std::optional<std::uint32_t> taken) {
    const TextField* const field = record.isMapText() ? nullptr : record.kind->field(record.field);
    if (field == nullptr) return true;
    // A record without a level is filed under 0, the level that pairing falls back to.
    const std::int32_t level = record.level.value_or(0);
    if (field->isHotkey()) {
        if (taken) entries_[*taken] |= kHotkey;
        const TriggerString& source = catalogSourceOf(record);
        // A hotkey text that is not a single character cannot be paired with a tooltip, so it is
        // passed over without an error.
        if (source.linesJoined || !isOneCharacter(source.shownLine())) return true;
        const std::string_view key = source.shownLine();
        // An untranslated hotkey still shows its source key, so that key stands in for the
        // translation.
        const std::string_view translation = taken ? catalog_.entry(*taken).translation : key;
        if (!roomForOneMore(hotkeys_)) return false;
        hotkeys_.push_back({record.kind, record.object, field->tooltip, level, key,
                            isOneCharacter(translation) ? translation : std::string_view(), taken.has_value()});
        return true;
    }
    // Only a tooltip whose text holds a code may show its hotkey in colour.
    if (!taken || catalog_.entry(*taken).source.find('|') == std::string_view::npos) return true;
    // A field is a tooltip here only if some field of the same kind names it as its own.
    const auto hasHotkey = std::any_of(record.kind->fields.begin(), record.kind->fields.end(),
                                       [&](const TextField& hotkey) { return hotkey.tooltip == field->code; });
    if (!hasHotkey) return true;
    if (!roomForOneMore(tooltips_)) return false;
    tooltips_.push_back({record.kind, record.object, field->code, level, *taken});
    return true;
}

// Runs once, on first need; records taken afterwards would stay unpaired, so the walk must be
// over.
void CatalogTranslations::pairTooltips() {
    if (paired_) return;
    paired_ = true;
    const auto object = [](const auto& item) { return std::tie(item.kind, item.object); };
    // By object, tooltip and level, each's in the walk's order.
    std::stable_sort(hotkeys_.begin(), hotkeys_.end(), [&](const Hotkey& a, const Hotkey& b) {
        return std::tie(a.kind, a.object, a.tooltip, a.level) < std::tie(b.kind, b.object, b.tooltip, b.level);
    });
    // The last hotkey of an object's tooltip at `level`.
    const auto hotkeyAt = [&](const Tooltip& tooltip, std::int32_t level) -> const Hotkey* {
        // The search lands just past the wanted key, and the item before it is the last equal one.
        // For levels 1, 1, 2 and a wanted 1 it lands on the 2, and one step back gives the second
        // 1, which the stable sort kept as the later in the walk.
        const auto after = std::upper_bound(
            hotkeys_.begin(), hotkeys_.end(), std::tie(tooltip.kind, tooltip.object, tooltip.field, level),
            [](const auto& wanted, const Hotkey& hotkey) {
                return wanted < std::tie(hotkey.kind, hotkey.object, hotkey.tooltip, hotkey.level);
            });
        if (after == hotkeys_.begin()) return nullptr;
        const Hotkey& last = *(after - 1);
        // The item before may belong to a smaller key: with a hotkey of level 1 only and level 2
        // wanted, the step back finds level 1, which must not match here.
        return object(last) == object(tooltip) && last.tooltip == tooltip.field && last.level == level ? &last : nullptr;
    };
    for (Tooltip& tooltip : tooltips_) {
        const Hotkey* hotkey = hotkeyAt(tooltip, tooltip.level);
        // Level 0 is tried only when the tooltip's own level has no hotkey at all; one found there
        // with an empty shown key does not fall through to it.
        if (hotkey == nullptr && tooltip.level != 0) hotkey = hotkeyAt(tooltip, 0);
        // A hotkey whose translation is not one character is listed once,
        // by its own check.
        if (hotkey != nullptr && !hotkey->shownKey.empty()) {
            tooltip.hotkey = TooltipHotkey{hotkey->key, hotkey->shownKey, hotkey->translated};
        }
    }
    // By entry, each's in the walk's order.
    std::stable_sort(tooltips_.begin(), tooltips_.end(),
                     [](const Tooltip& a, const Tooltip& b) { return a.entry < b.entry; });
}

// Relies on tooltips_ being sorted by entry, so pairTooltips must run before this is called.
CheckedTranslation CatalogTranslations::checked(std::size_t entry) const {
    const TranslationCatalog::Entry found = catalog_.entry(entry);
    CheckedTranslation checked{found.source, found.translation, (entries_[entry] & kHotkey) != 0};
    // Of the tooltips that took the entry, the first paired with a hotkey.
    auto tooltip = std::lower_bound(tooltips_.begin(), tooltips_.end(), entry,
                                    [](const Tooltip& tooltip, std::size_t entry) { return tooltip.entry < entry; });
    for (; tooltip != tooltips_.end() && tooltip->entry == entry && !checked.tooltipHotkey; ++tooltip) {
        checked.tooltipHotkey = tooltip->hotkey;
    }
    return checked;
}

void CatalogTranslations::forEachProblem(
    const std::function<void(std::size_t entry, const TranslationProblem& problem)>& each) {
    pairTooltips();
    for (std::size_t entry = 0; entry < entries_.size(); ++entry) {
        if ((entries_[entry] & kTaken) == 0) continue;
        forEachTranslationProblem(checked(entry), [&](const TranslationProblem& problem) { each(entry, problem); });
    }
}

// Counts entries, not records: a translation taken for three texts adds one.
std::uint64_t CatalogTranslations::translationsTaken() const {
    return static_cast<std::uint64_t>(std::count_if(entries_.begin(), entries_.end(),
                                                    [](std::uint8_t entry) { return (entry & kTaken) != 0; }));
}

// Looks at entries marked shown rather than taken, so a translation that lost its number to an
// earlier one is left out unless it is shown elsewhere.
std::string CatalogTranslations::translationsWithProblems() {
    pairTooltips();
    std::uint64_t withProblems = 0;
    for (std::size_t entry = 0; entry < entries_.size(); ++entry) {
        if ((entries_[entry] & kShown) != 0 && hasTranslationProblem(checked(entry))) ++withProblems;
    }
    return counted(withProblems, "translation with problems", "translations with problems") +
           (withProblems > 0 ? ": -f check lists them" : "");
}

std::optional<std::string> CatalogTranslations::refusal() const {
    if (!tooLarge_) return std::nullopt;
    // The shift turns bytes into MiB, so the limit of 64 << 20 is printed as 64.
    return "the translations would take more than " + std::to_string(kTableWriterMemoryLimit >> 20) +
           " MiB of memory, the most the tool takes for them";
}

void CatalogTranslations::checkTranslatesTheMap() const {
    if (translatesAText_) return;
    bool translates = false;
    // Serves only the wording of the error: it tells a catalog without translations from one whose
    // translations fit no text here.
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
        throw RunError(catalog_.name() + ":" + std::to_string(found.translationLine), std::string(kBlockEndProblem));
    }
    return found.translation;
}

// Sorts translations_ in place. Number 5 at places 9 and 2 and number 7 at place 4 become 5/2,
// 5/9, 7/4; the translation at place 2 wins for 5, and the blocks come out in rising order of
// number.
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
            // Each later translation is compared with the one kept, so repeats of the same wording
            // are no disagreement.
            disagrees = disagrees || catalog_.entry(translations_[next].entry).translation !=
                                         catalog_.entry(translation.entry).translation;
        }
        // Adds 0 or 1, so a number with three different translations still counts once.
        disagreeing_ += disagrees;
        const std::string_view text = translationOf(translation.entry);
        // Marked before the comparison below, because a block left as it is shows the translation
        // too.
        entries_[translation.entry] |= kShown;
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

// An entry falls in one group at most: untranslated ones in neither, fuzzy ones in the first
// whether they match or not. A plural entry counts as unmatched even when its key was found, since
// take never uses it.
std::string CatalogTranslations::entriesNotWritten() const {
    std::uint64_t fuzzy = 0;
    std::uint64_t unmatched = 0;
    for (std::size_t index = 0; index < catalog_.size(); ++index) {
        const TranslationCatalog::Entry entry = catalog_.entry(index);
        if (entry.translation.empty()) continue;
        if (entry.fuzzy) {
            ++fuzzy;
        } else if (entry.plural || (entries_[index] & kMatched) == 0) {
            ++unmatched;
        }
    }
    return counted(fuzzy, "fuzzy entry", "fuzzy entries") + ", " +
           counted(unmatched, "entry that matches no name of the map", "entries that match no name of the map");
}

}  // namespace unitnames
