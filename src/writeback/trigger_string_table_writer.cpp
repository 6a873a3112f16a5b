// A trigger-string table with a catalog's translations of the texts written
// into it: the report of -f wts. The table it starts from (a language's, or
// the default one) is kept byte for byte outside the blocks the run changes,
// so that a map project's diff shows the translated names and nothing else.
// A translation goes to the block of each number the text's references use,
// the first in the report's order winning; what a table cannot carry is
// counted, and said.
#include "writeback/trigger_string_table_writer.h"

#include <string>
#include <vector>

#include "catalog/translation_catalog.h"
#include "report/report_output.h"
#include "writeback/table_blocks.h"

namespace unitnames {

namespace {

class TriggerStringTableWriter : public NameWriter {
public:
    TriggerStringTableWriter(std::ostream& report, const TranslationCatalog& catalog, const TriggerStringTable& base)
        : output_(report), translations_(catalog, false), base_(base) {}

    bool write(const NameRecord& record) override { return translations_.take(record); }

    std::optional<std::string> finish() override {
        if (std::optional<std::string> refusal = translations_.refusal()) return refusal;
        translations_.checkTranslatesTheMap();
        std::vector<BlockEdit> blocks = translations_.chooseBlocks(base_);
        writeTableWithBlocks(output_, base_, blocks);
        notice_ = translations_.catalog().name() + ": " + counted(blocks.size(), "block", "blocks") +
                  " of trigger strings written; not written: " + translations_.entriesNotWritten() + ", " +
                  counted(translations_.literalTexts(), "name that the object data gives as text",
                          "names that the object data gives as text") +
                  ", " +
                  counted(translations_.scriptTexts(), "text that the script gives as a literal",
                          "texts that the script gives as literals") +
                  ", " +
                  counted(translations_.disagreeingNumbers(), "number with two translations (the first kept)",
                          "numbers with two translations (the first kept)") +
                  "; " + translations_.translationsWithProblems();
        return std::nullopt;
    }

    std::vector<std::string> notices() const override { return {notice_}; }

private:
    ReportOutput output_;
    CatalogTranslations translations_;
    const TriggerStringTable& base_;
    std::string notice_;
};

}  // namespace

std::unique_ptr<NameWriter> makeTriggerStringTableWriter(std::ostream& report, const TranslationCatalog& catalog,
                                                         const TriggerStringTable& base) {
    return std::make_unique<TriggerStringTableWriter>(report, catalog, base);
}

}  // namespace unitnames
