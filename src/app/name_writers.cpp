/*
 * Two switches over the report format, one choosing the writer and the other the memory that the
 * run reserves on the map before opening any member, so a new format has to be considered in both.
 */
#include "app/name_writers.h"

#include "catalog/po_catalog.h"
#include "report/writers.h"
#include "writeback/map_translation.h"
#include "writeback/translation_check_writer.h"
#include "writeback/trigger_string_table_writer.h"

namespace unitnames {

std::unique_ptr<NameWriter> makeNameWriter(ReportFormat format, std::ostream& report, const ReportContext& context) {
    switch (format) {
        case ReportFormat::kJson: return makeJsonLinesWriter(report);
        case ReportFormat::kCsv: return makeCsvWriter(report);
        case ReportFormat::kPo: return makePoCatalogWriter(report, context);
        // Both pointers are dereferenced here, so neither may be null; writeNames sets the table
        // for this format alone, just before calling.
        case ReportFormat::kWts: return makeTriggerStringTableWriter(report, *context.catalog, *context.table);
        case ReportFormat::kMap: return std::make_unique<MapTranslation>(*context.catalog);
        case ReportFormat::kCheck: return makeTranslationCheckWriter(report, *context.catalog);
        case ReportFormat::kText: break;
    }
    // Reached by kText, and by a value that matches no case.
    return makeTextWriter(report);
}

std::uint64_t writerMemoryLimit(ReportFormat format) {
    switch (format) {
        case ReportFormat::kPo: return kPoCatalogMemoryLimit;
        case ReportFormat::kWts:
        case ReportFormat::kMap:
        case ReportFormat::kCheck: return kTableWriterMemoryLimit;
        // JSON, CSV and text reserve nothing.
        default: return 0;
    }
}

}  // namespace unitnames
