// The whole run over an arbitrary archive file, every text it shows in every
// language it carries (the members that use the map's own texts among what
// is read): the archive library's own parsing of hostile archives, then the
// tool's; then the archive translated (-f map) with a catalog of every text
// it shows, each translated, through the archive library's writing. Each
// input is written to a file in a private directory, which is also the
// working directory.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <string>

#include "app/run.h"
#include "common/run_error.h"

namespace fs = std::filesystem;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

const std::string kOldReport = "an earlier report\r\n";

std::string readFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

fs::path workDir;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string dir = (fs::temp_directory_path() / "unitnames-fuzz-XXXXXX").string();
    if (mkdtemp(dir.data()) == nullptr || chdir(dir.c_str()) != 0) std::abort();
    workDir = dir;
    std::atexit([] {
        std::error_code ignored;
        fs::remove_all(workDir, ignored);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::ofstream("map.w3x", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    std::ofstream("out.txt", std::ios::binary | std::ios::trunc) << kOldReport;

    std::string failure;
    try {
        // Every text of every kind of object and the map's own, in every
        // language the map carries and in the default texts.
        unitnames::ObjectKindSet everyKind = unitnames::ObjectKindSet::all();
        everyKind.add(unitnames::kMapKind);
        unitnames::runUnitNames("map.w3x", {.format = unitnames::ReportFormat::kJson,
                                            .locales = {unitnames::LocaleChoice::Kind::kAll, {}},
                                            .kinds = everyKind,
                                            .fields = unitnames::FieldChoice::every()});
    } catch (const unitnames::RunError& error) {
        failure = error.what();
    } catch (const std::bad_alloc&) {
        failure = "memory";
    }
    // The report is replaced only once it is written whole; every failure
    // but object data that ends early, or a member of the map's own texts
    // that cannot be read, leaves the earlier one as it was.
    const bool reportWritten = failure.empty() || failure.find(" data ends at byte") != std::string::npos ||
                               failure.find("; the report holds the texts of the objects") != std::string::npos;
    if (!reportWritten) check(readFile("out.txt") == kOldReport);

    // Translated, where the map gives a catalog: every entry's text
    // translated, into German, as a new archive. A map whose texts take
    // megabytes (a trigger string of 64 MiB, referenced again and again)
    // would take the input's time for its catalog alone.
    unitnames::ObjectKindSet everything = unitnames::ObjectKindSet::all();
    everything.add(unitnames::kMapKind);
    try {
        if (!failure.empty() || fs::file_size("out.txt") > (std::uintmax_t{1} << 20)) throw unitnames::RunError("map.w3x", "not translated");
        unitnames::runUnitNames("map.w3x", {.reportPath = "every.po", .format = unitnames::ReportFormat::kPo,
                                            .kinds = everything, .fields = unitnames::FieldChoice::every()});
        std::string catalog = readFile("every.po");
        for (std::size_t at = 0; (at = catalog.find("\nmsgstr \"\"\n", at)) != std::string::npos; at += 11) {
            if (at + 11 >= catalog.size() || catalog[at + 11] != '"') catalog.replace(at, 11, "\nmsgstr \"\xC3\x9C\"\n");
        }
        std::ofstream("every.po", std::ios::binary | std::ios::trunc) << catalog;
        unitnames::runUnitNames("map.w3x", {.reportPath = "translated.w3x", .format = unitnames::ReportFormat::kMap,
                                            .locales = {unitnames::LocaleChoice::Kind::kOne, "deDE"},
                                            .kinds = everything, .fields = unitnames::FieldChoice::every(),
                                            .catalogPath = "every.po"});
    } catch (const unitnames::RunError&) {
        // Refused, or not tried: nothing written.
        check(!fs::exists("translated.w3x"));
    } catch (const std::bad_alloc&) {
    }
    check(fs::file_size("map.w3x") == size);
    // Whatever happened, the temporary files are gone.
    std::error_code ignored;
    for (const char* written : {"every.po", "translated.w3x"}) fs::remove(written, ignored);
    for (const fs::directory_entry& entry : fs::directory_iterator(".")) {
        const std::string name = entry.path().filename().string();
        check(name == "map.w3x" || name == "out.txt");
    }
    return 0;
}
