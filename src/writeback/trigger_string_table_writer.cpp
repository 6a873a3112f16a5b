// A trigger-string table with a catalog's translations of the texts written
// into it: the report of -f wts. The table it starts from (a language's, or
// the default one) is kept byte for byte outside the blocks the run changes,
// so that a map project's diff shows the translated names and nothing else.
//
// Every record names its default text; its entry in the catalog is found by
// the context and source text that a catalog of the map gives it (see
// catalog/catalog_key.h). A translation that is not fuzzy and says something
// goes to the block of each number the text's references use, the first in
// the report's order winning; what a table cannot carry is counted, and
// said.
#include "writeback/trigger_string_table_writer.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/catalog_key.h"
#include "catalog/po_text.h"
#include "catalog/translation_catalog.h"
#include "common/run_error.h"
#include "report/report_output.h"

namespace unitnames {

namespace {

using namespace std::string_view_literals;

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// "1 fuzzy entry", "2 fuzzy entries".
std::string counted(std::uint64_t count, std::string_view one, std::string_view many) {
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// Calls `line(text)` for each line of a translation, as the map shows it: a
// line feed between each two.
template <typename Line>
void forEachBlockLine(std::string_view translation, Line line) {
    for (std::size_t lineFeed; (lineFeed = translation.find('\n')) != std::string_view::npos;) {
        line(translation.substr(0, lineFeed));
        translation.remove_prefix(lineFeed + 1);
    }
    line(translation);
}

// The line end of a table: that of its first line; CR LF for a table
// without one (a new table), as current editors write it.
std::string_view lineEndOf(std::string_view file) {
    const std::size_t firstLineFeed = file.find('\n');
    return firstLineFeed == std::string_view::npos || (firstLineFeed > 0 && file[firstLineFeed - 1] == '\r')
               ? "\r\n"sv
               : "\n"sv;
}

class TriggerStringTableWriter : public NameWriter {
public:
    TriggerStringTableWriter(std::ostream& report, const TranslationCatalog& catalog, const TriggerStringTable& base)
        : output_(report), catalog_(catalog), base_(base), lineEnd_(lineEndOf(base.file())), matched_(catalog.size()) {}

    bool write(const NameRecord& record) override;
    std::optional<std::string> finish() override;
    std::vector<std::string> notices() const override { return {notice_}; }

private:
    // A translation for a number: while the records come, the place of its
    // name in the report; once chosen, where its block's lines begin in the
    // table, or kNew for a number the table lacks.
    struct Translation {
        std::int32_t number;
        std::uint32_t place;
        std::uint32_t entry;  // in the catalog
    };
    static constexpr std::uint32_t kNew = 0xFFFFFFFF;

    void appendBlockLines(std::string_view translation);
    void appendNewBlock(const Translation& translation);

    ReportOutput output_;
    const TranslationCatalog& catalog_;
    const TriggerStringTable& base_;
    std::string_view lineEnd_;  // the table's
    std::vector<bool> matched_;  // by the catalog's entries
    std::vector<Translation> translations_;
    std::uint64_t held_ = 0;
    std::uint64_t literalNames_ = 0;
    bool translatesAName_ = false;
    bool fuzzyForAName_ = false;
    bool tooLarge_ = false;
    std::string notice_;
};

bool TriggerStringTableWriter::write(const NameRecord& record) {
    if (tooLarge_) return false;
    const std::optional<CatalogKey> key = catalogKeyOf(record);
    if (!key) return true;
    const std::optional<std::size_t> index = catalog_.find(*key);
    if (!index) return true;
    matched_[*index] = true;
    const TranslationCatalog::Entry entry = catalog_.entry(*index);
    if (entry.plural || entry.translation.empty()) return true;
    if (entry.fuzzy) {
        fuzzyForAName_ = true;
        return true;
    }
    translatesAName_ = true;
    // Literal text stands in the object data: no table translates it.
    if (!record.string) {
        ++literalNames_;
        return true;
    }
    if (translations_.size() == translations_.capacity()) {
        // The old room stands beside the new one while they are moved.
        const std::size_t old = translations_.capacity();
        const std::size_t capacity = std::max<std::size_t>(1024, 2 * old);
        held_ += capacity * sizeof(Translation);
        if (held_ > kTableWriterMemoryLimit || translations_.size() >= kNew) {
            tooLarge_ = true;
            return false;
        }
        translations_.reserve(capacity);
        held_ -= old * sizeof(Translation);
    }
    translations_.push_back(
        {*record.string, static_cast<std::uint32_t>(translations_.size()), static_cast<std::uint32_t>(*index)});
    return true;
}

void TriggerStringTableWriter::appendBlockLines(std::string_view translation) {
    // Each line ends as the table's lines do: a CR before a line feed
    // belongs to the line end, and the map shows the translation as it is.
    forEachBlockLine(translation, [&](std::string_view line) {
        output_.appendInSlices(line);
        output_.buffer().append(lineEnd_);
        output_.flushIfLong();
    });
}

void TriggerStringTableWriter::appendNewBlock(const Translation& translation) {
    std::string& out = output_.buffer();
    out.append("STRING "sv).append(std::to_string(translation.number)).append(lineEnd_);
    out.append("{"sv).append(lineEnd_);
    appendBlockLines(catalog_.entry(translation.entry).translation);
    out.append("}"sv).append(lineEnd_);
    output_.flushIfLong();
}

std::optional<std::string> TriggerStringTableWriter::finish() {
    if (tooLarge_) {
        return "the translations would take more than " + std::to_string(kTableWriterMemoryLimit >> 20) +
               " MiB of memory, the most the tool takes for them";
    }
    // What the catalog says that no table can carry.
    std::uint64_t fuzzy = 0;
    std::uint64_t unmatched = 0;
    bool translates = false;
    for (std::size_t index = 0; index < catalog_.size(); ++index) {
        const TranslationCatalog::Entry entry = catalog_.entry(index);
        if (entry.translation.empty()) continue;
        translates = true;
        if (entry.fuzzy) {
            ++fuzzy;
        } else if (entry.plural || !matched_[index]) {
            ++unmatched;
        }
    }
    if (!translatesAName_) {
        throw RunError(catalog_.name(),
                       fuzzyForAName_ ? "its translations of this map's names are all fuzzy: a translator checks "
                                        "each and takes its flag away (\"#, fuzzy\")"
                       : translates   ? "none of its translations is of a name of this map (a catalog of another "
                                        "map, or of an older version of it: msgmerge it with this map's template)"
                                      : "it holds no translation (a template, or a catalog not yet translated)");
    }

    // Of the translations of a number, the first in the report's order:
    // sorted by number, then place, each number's first kept where the
    // translations stand.
    std::sort(translations_.begin(), translations_.end(), [](const Translation& a, const Translation& b) {
        return a.number != b.number ? a.number < b.number : a.place < b.place;
    });
    std::uint64_t disagreeing = 0;
    std::size_t chosen = 0;
    for (std::size_t first = 0, next = 0; first < translations_.size(); first = next) {
        const Translation& translation = translations_[first];
        bool disagrees = false;
        for (next = first + 1; next < translations_.size() && translations_[next].number == translation.number;
             ++next) {
            disagrees = disagrees || catalog_.entry(translations_[next].entry).translation !=
                                         catalog_.entry(translation.entry).translation;
        }
        disagreeing += disagrees;
        const TranslationCatalog::Entry entry = catalog_.entry(translation.entry);
        const std::string_view text = entry.translation;
        // A line that begins with "}" would close the block.
        bool closes = false;
        forEachBlockLine(text, [&](std::string_view line) { closes = closes || line.starts_with('}'); });
        if (closes) {
            throw RunError(catalog_.name() + ":" + std::to_string(entry.translationLine),
                           "the translation has a line that begins with \"}\", which ends a block of trigger strings: "
                           "no table can hold it");
        }
        // A block that holds the translation already, or shows as it (a
        // catalog shows what is not UTF-8 replaced), stays as it is.
        const std::optional<TriggerString> stored = base_.find(translation.number);
        if (stored && (compareBytes(TextPieces(*stored, false, true), TextPieces({text}, false)) == 0 ||
                       compareBytes(TextPieces(*stored, true, true), TextPieces({text}, false)) == 0)) {
            continue;
        }
        const std::optional<TriggerStringTable::BlockLines> lines = base_.blockLines(translation.number);
        translations_[chosen++] = {translation.number, lines ? static_cast<std::uint32_t>(lines->begin) : kNew,
                                   translation.entry};
    }
    translations_.resize(chosen);
    // The blocks changed in the order they stand, then the new ones by
    // number.
    std::sort(translations_.begin(), translations_.end(), [](const Translation& a, const Translation& b) {
        return a.place != b.place ? a.place < b.place : a.number < b.number;
    });

    // The table as it was, but for the blocks changed; new blocks at the
    // end, in the table's own line ends, before a block the table leaves
    // open (which would take them in). A new table begins with a
    // byte-order mark, as current editors write it.
    const std::string_view file = base_.file();
    const std::size_t newBlocksAt = base_.unclosedBlock().value_or(file.size());
    std::size_t at = 0;
    std::size_t written = 0;
    std::size_t added = 0;
    for (const Translation& translation : translations_) {
        if (translation.place == kNew) {
            // The first new block: what stands before it, and its line end.
            if (added++ == 0) {
                output_.appendInSlices(file.substr(at, newBlocksAt - at));
                at = newBlocksAt;
                if (file.empty()) {
                    output_.buffer().append(kUtf8ByteOrderMark);
                } else if (!file.substr(0, newBlocksAt).ends_with('\n')) {
                    output_.buffer().append(lineEnd_);
                }
            }
            if (!file.empty() || added > 1) output_.buffer().append(lineEnd_);
            appendNewBlock(translation);
        } else {
            const TriggerStringTable::BlockLines lines = *base_.blockLines(translation.number);
            output_.appendInSlices(file.substr(at, lines.begin - at));
            appendBlockLines(catalog_.entry(translation.entry).translation);
            at = lines.end;
        }
        ++written;
    }
    output_.appendInSlices(file.substr(at));
    output_.flush();

    notice_ = catalog_.name() + ": " + counted(written, "block", "blocks") + " of trigger strings written; not written: " +
              counted(fuzzy, "fuzzy entry", "fuzzy entries") + ", " +
              counted(unmatched, "entry that matches no name of the map", "entries that match no name of the map") +
              ", " + counted(literalNames_, "name that the object data gives as text", "names that the object data gives as text") +
              ", " + counted(disagreeing, "number with two translations (the first kept)", "numbers with two translations (the first kept)");
    return std::nullopt;
}

}  // namespace

std::unique_ptr<NameWriter> makeTriggerStringTableWriter(std::ostream& report, const TranslationCatalog& catalog,
                                                         const TriggerStringTable& base) {
    return std::make_unique<TriggerStringTableWriter>(report, catalog, base);
}

}  // namespace unitnames
