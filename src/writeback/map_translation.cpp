/*
 * Turns a walked map and a catalog into the changed tables and members of a translated map.
 * Records pass through write into the collected translations, and finish either refuses, throws or
 * lets the run go on. After that, translate chooses the blocks for existing references, gives new
 * numbers to translated literals, and builds the new bytes. The notice comes last, as it reads
 * counts that translate leaves behind.
 */
#include "writeback/map_translation.h"

#include <cstdio>
#include <limits>
#include <sstream>
#include <utility>

#include "catalog/po_text.h"
#include "catalog/translation_catalog.h"
#include "report/report_output.h"
#include "writeback/object_data_edit.h"
#include "writeback/table_blocks.h"

namespace unitnames {

namespace {

std::string tableWithBlocks(const TriggerStringTable& base, std::vector<BlockEdit>& blocks) {
    std::ostringstream bytes;
    ReportOutput output(bytes);
    writeTableWithBlocks(output, base, blocks);
    return std::move(bytes).str();
}

// Whether the map shows `literal` as `translation` already.
bool showsAlready(std::string_view literal, std::string_view translation) {
    // Wrapped as a table string so that a literal is compared just as chooseBlocks compares a
    // stored block.
    const TriggerString text{literal};
    return compareBytes(TextPieces(text, false, true), TextPieces({translation}, false)) == 0 ||
           compareBytes(TextPieces(text, true, true), TextPieces({translation}, false)) == 0;
}

}  // namespace

// Three digits are a minimum: 7 gives "TRIGSTR_007" and 1234 gives "TRIGSTR_1234". The buffer
// holds the longest 32-bit number, 11 characters with its sign, and the terminator.
std::string triggerStringReference(std::int32_t number) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%03d", number);
    return std::string(kTriggerStringPrefix) + digits;
}

std::optional<std::string> MapTranslation::finish() {
    // Asked first, because a walk cut short by the memory limit must be reported as that.
    if (std::optional<std::string> refusal = translations_.refusal()) return refusal;
    translations_.checkTranslatesTheMap();
    return std::nullopt;
}

TranslatedMap MapTranslation::translate(const TriggerStringTable& table, const TriggerStringTable* defaults,
                                        std::int64_t firstFreeNumber,
                                        const std::function<std::string_view(std::string_view member)>& memberBytes) {
    TranslatedMap map;
    // Throws when a reference's chosen translation fits no block, whereas a literal in the same
    // position is merely kept and counted below.
    std::vector<BlockEdit> blocks = translations_.chooseBlocks(table);
    std::vector<BlockEdit> defaultBlocks;
    // The fields turned into references, by member, in the report's order.
    std::vector<std::pair<std::string_view, std::vector<TextReplacement>>> replacements;
    // Held in 64 bits so that it can step past the largest 32-bit number and be compared with it
    // without overflow.
    std::int64_t next = firstFreeNumber;
    const std::string_view defaultLineEnd = defaults != nullptr ? lineEndOf(defaults->file()) : std::string_view();
    for (const CatalogTranslations::Literal& literal : translations_.literals()) {
        const std::string_view translation = translations_.catalog().entry(literal.entry).translation;
        if (showsAlready(literal.text, translation)) {
            translations_.noteShown(literal.entry);
            continue;
        }
        // A literal stays as it is where no block can hold its translation,
        // or, where other languages read it from the default table, its
        // text.
        if (!blockCanHold(translation) || next > std::numeric_limits<std::int32_t>::max() ||
            (defaults != nullptr && !tableCanHold(literal.text, defaultLineEnd))) {
            ++map.literalsKept;
            continue;
        }
        // Only a literal that is turned uses up a number: from 100 on, with the second of three
        // kept, the others get 100 and 101.
        const auto number = static_cast<std::int32_t>(next++);
        translations_.noteShown(literal.entry);
        blocks.push_back({number, translation});
        // The same number goes into both tables, since one reference serves every language.
        if (defaults != nullptr) defaultBlocks.push_back({number, literal.text});
        const std::string_view member = memberBytes(literal.member);
        // The walk gives a member's records together, member after member.
        if (replacements.empty() || replacements.back().first != literal.member) {
            replacements.emplace_back(literal.member, std::vector<TextReplacement>{});
        }
        // A script reads the reference as a string literal.
        const std::string reference = triggerStringReference(number);
        // The subtraction is valid only if memberBytes returns the very buffer that the records
        // viewed; a copy would give a meaningless offset. In a script, the five bytes "Foo" with
        // quotes become the thirteen of "TRIGSTR_100" with quotes.
        replacements.back().second.push_back({static_cast<std::size_t>(literal.standsAs.data() - member.data()),
                                              literal.standsAs.size(),
                                              literal.inScript ? '"' + reference + '"' : reference});
        ++(literal.inScript ? map.scriptLiteralsTurned : map.literalsTurned);
    }
    map.blocks = blocks.size();
    if (!blocks.empty()) map.table = tableWithBlocks(table, blocks);
    // defaultBlocks is filled only when defaults is not null, so the dereference holds.
    if (!defaultBlocks.empty()) map.defaultTable = tableWithBlocks(*defaults, defaultBlocks);
    // All edits of a member are applied together, because their offsets refer to its unchanged
    // bytes.
    for (auto& [member, edits] : replacements) map.members.push_back({member, withTextsReplaced(memberBytes(member), edits)});
    return map;
}

// Call after translate, with its result: the disagreeing numbers and the shown marks are set
// there.
std::string MapTranslation::notWritten(const TranslatedMap& map) {
    return translations_.entriesNotWritten() + ", " +
           counted(map.literalsKept, "literal text that no number or table can take",
                   "literal texts that no number or table can take") +
           ", " +
           counted(translations_.disagreeingNumbers(), "number with two translations (the first kept)",
                   "numbers with two translations (the first kept)") +
           "; " + translations_.translationsWithProblems();
}

}  // namespace unitnames
