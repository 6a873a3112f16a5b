/*
 * Helpers for tests that run on real files: they read and write bytes, capture a folder or map for
 * comparison, parse JSON reports, build modifications and fill in catalog translations. snapshot()
 * and mapContents() both rest on readFile(), so two captures can be compared byte for byte.
 */
#include "support/end_to_end.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

namespace unitnames::testing {

// Binary mode keeps CR LF as it is on Windows. A file that cannot be opened reads as empty.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Sorted, because directory iteration has no set order. Folders and symbolic links are listed with
// empty contents, as symlink_status() does not follow links.
std::vector<std::pair<std::string, std::string>> snapshot(const fs::path& folder) {
    std::vector<std::pair<std::string, std::string>> entries;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        const fs::file_status status = entry.symlink_status();
        entries.emplace_back(fs::relative(entry.path(), folder).string(),
                             fs::is_regular_file(status) ? readFile(entry.path()) : "");
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

std::string mapContents(const fs::path& map) {
    if (!fs::is_directory(map)) return readFile(map);
    std::string contents;
    // The zero bytes and the size mark where each name and content ends, so a file "a" holding
    // "bc" differs from "ab" holding "c".
    for (const auto& [name, bytes] : snapshot(map)) contents += name + '\0' + std::to_string(bytes.size()) + '\0' + bytes;
    return contents;
}

// A blank or malformed line makes parse() throw.
std::vector<nlohmann::json> jsonRecords(const std::string& lines) {
    std::vector<nlohmann::json> records;
    std::istringstream in(lines);
    for (std::string line; std::getline(in, line);) records.push_back(nlohmann::json::parse(line));
    return records;
}

mw::UnitModification text(std::string field, std::string value) {
    return {std::move(field), 3, std::move(value), 0};
}

mw::UnitModification atLevel(std::string field, std::string value, std::int32_t level) {
    mw::UnitModification modification = text(std::move(field), std::move(value));
    modification.level = level;
    return modification;
}

// Each context must be in the catalog, and each translation must already be escaped, as it is
// pasted between the quotes unchanged.
std::string translate(std::string catalog, const std::vector<std::pair<std::string, std::string>>& translations) {
    for (const auto& [context, translation] : translations) {
        const std::size_t entry = catalog.find("msgctxt \"" + context + "\"\n");
        EXPECT_NE(entry, std::string::npos) << context;
        const std::size_t msgstr = catalog.find("\nmsgstr ", entry) + 1;
        // Its strings: the line of the keyword and those that go on.
        std::size_t end = catalog.find('\n', msgstr);
        while (end != std::string::npos && end + 1 < catalog.size() && catalog[end + 1] == '"') {
            end = catalog.find('\n', end + 1);
        }
        // Replaces continuation lines too, but leaves the line feed at end, so the next line stays
        // separate.
        catalog.replace(msgstr, end - msgstr, "msgstr \"" + translation + "\"");
    }
    return catalog;
}

bool measuresMemory() {
#ifdef UNITNAMES_SANITIZED
    return false;
#else
    return !unitnames::testing::underRunner();
#endif
}

}  // namespace unitnames::testing
