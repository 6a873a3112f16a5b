/*
 * Gathers a catalog's translations while the records pass, then checks them together and reports
 * each problem as one line. write() hands its record to the gathered translations; finish() must
 * follow the last record, as it works on what was taken, and it sets the problem count and the
 * notice that listsProblems() and notices() give back.
 */
#include "writeback/translation_check_writer.h"

#include <cstdint>
#include <string>
#include <vector>

#include "catalog/translation_catalog.h"
#include "report/report_output.h"
#include "writeback/catalog_translations.h"
#include "writeback/translation_checks.h"

namespace unitnames {

namespace {

class TranslationCheckWriter : public NameWriter {
public:
    TranslationCheckWriter(std::ostream& report, const TranslationCatalog& catalog)
        : output_(report), translations_(catalog, false) {}

    bool write(const NameRecord& record) override { return translations_.take(record); }

    std::optional<std::string> finish() override {
        // A refusal returns before a line is written, with the notice still empty.
        if (std::optional<std::string> refusal = translations_.refusal()) return refusal;
        translations_.checkTranslatesTheMap();
        const TranslationCatalog& catalog = translations_.catalog();
        std::uint64_t entriesWithProblems = 0;
        // The catalog's size is no entry's index, so the first problem counts as a new entry.
        std::size_t last = catalog.size();
        translations_.forEachProblem([&](std::size_t entry, const TranslationProblem& problem) {
            ++problems_;
            // Relies on the problems of one entry coming together: entries 4, 4, 7 make three
            // problems but two entries.
            if (entry != last) ++entriesWithProblems;
            last = entry;
            const TranslationCatalog::Entry found = catalog.entry(entry);
            std::string& line = output_.buffer();
            line.append(catalog.name()).append(":").append(std::to_string(found.translationLine)).append(": ");
            // The context is escaped, so a line feed in it cannot split the report line.
            line.append(shownOnOneLine(found.context)).append(": ").append(problem.message).push_back('\n');
            output_.flushIfLong();
        });
        output_.flush();
        notice_ = catalog.name() + ": " + counted(translations_.translationsTaken(), "entry checked", "entries checked") +
                  ", " + counted(problems_, "problem", "problems") + ", " +
                  counted(entriesWithProblems, "entry with a problem", "entries with a problem") +
                  "; not checked: " + translations_.entriesNotWritten();
        return std::nullopt;
    }

    std::vector<std::string> notices() const override { return {notice_}; }
    bool listsProblems() const override { return problems_ > 0; }

private:
    ReportOutput output_;
    CatalogTranslations translations_;
    std::uint64_t problems_ = 0;
    std::string notice_;
};

}  // namespace

std::unique_ptr<NameWriter> makeTranslationCheckWriter(std::ostream& report, const TranslationCatalog& catalog) {
    return std::make_unique<TranslationCheckWriter>(report, catalog);
}

}  // namespace unitnames
