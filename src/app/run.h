// The whole run, from the map's path to the finished report.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "records/object_kinds.h"
#include "report/report_format.h"

namespace unitnames {

// The languages a run gives the names in.
struct LocaleChoice {
    enum class Kind {
        kDefault,  // the map's default texts
        kOne,      // one language's
        kAll,      // the default texts, then those of every language the map carries
    };
    Kind kind = Kind::kDefault;
    std::string code;  // kOne: the language, normalised ("deDE")
};

// What a run reports, and where.
struct RunOptions {
    // Where the report goes; "-" stands for standard output.
    std::filesystem::path reportPath = "out.txt";
    ReportFormat format = ReportFormat::kText;
    LocaleChoice locales = {};
    // The kinds of object whose texts are reported, and the map's own texts.
    ObjectKindSet kinds = ObjectKindSet::of(kUnitKind);
    // Their text fields that are reported.
    FieldChoice fields = FieldChoice::namesOnly();
    // For a trigger-string table, a map translated or a check: the catalog
    // whose translations it takes ("-" for standard input).
    std::filesystem::path catalogPath = {};
};

// What a run that succeeded has to say.
struct RunOutcome {
    // What the user should be told ("<what>: <why>": a language asked for
    // that the map does not carry).
    std::vector<std::string> notices;
    // Whether the report lists problems to see to (-f check found some).
    bool problemsListed = false;
};

// Reads the object data of the kinds `options` asks for and the trigger
// strings of the map at `mapPath` (an archive, or a folder of members) and
// writes the report as `options` says. Throws RunError for everything that
// goes wrong, and may let std::bad_alloc through.
RunOutcome runUnitNames(const std::filesystem::path& mapPath, const RunOptions& options = {});

}  // namespace unitnames
