// Finding a member in a map kept as a folder, as an archive finds it: by
// name without regard to the case of ASCII letters, the name written exactly
// first; and opening it only when it is a regular file (a link to one is
// followed), without waiting on a pipe.
#include "map/map_folder.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "common/run_error.h"

namespace fs = std::filesystem;
using unitnames::MapFolder;
using unitnames::RunError;

namespace {

struct Entry {
    enum class Kind { kFile, kDirectory, kPipe, kLinkToFile };
    std::string name;
    Kind kind = Kind::kFile;
    std::string bytes = {};  // a file's, or the linked file's
};

struct LookupCase {
    const char* name;
    std::vector<Entry> entries;
    std::optional<std::string> read;  // the bytes read as "war3map.wts"; nothing when the member is absent
    std::string error = {};           // or the message when it is refused
};

void writeBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The member's bytes, nothing when absent; throws RunError when refused.
std::optional<std::string> readMember(const fs::path& folder) {
    MapFolder map(folder);
    std::optional<unitnames::MemberLoad> member = map.openMember("war3map.wts");
    if (!member) return std::nullopt;
    member->load();
    return std::string(member->bytes()->view());
}

TEST(MapFolder, FindsMembersAsAnArchiveDoes) {
    using Kind = Entry::Kind;
    std::vector<LookupCase> cases = {
        {"the exact name", {{"war3map.wts", Kind::kFile, "exact"}, {"war3map.w3u", Kind::kFile, "other"}}, "exact"},
        {"another case", {{"WAR3MAP.WTS", Kind::kFile, "upper"}}, "upper"},
        {"mixed case", {{"War3Map.Wts", Kind::kFile, "mixed"}}, "mixed"},
        {"absent", {{"war3map.wts.bak", Kind::kFile, "x"}, {"war3map.wt", Kind::kFile, "x"}}, std::nullopt},
        {"only the same letters in other scripts", {{"wаr3map.wts", Kind::kFile, "Cyrillic a"}}, std::nullopt},
        {"an empty member", {{"war3map.wts", Kind::kFile, ""}}, ""},
        {"a directory", {{"war3map.wts", Kind::kDirectory}}, std::nullopt, "war3map.wts: cannot open: it is a directory, not a file"},
    };
#ifndef _WIN32
    // Names that differ only in case, named pipes and links are not things
    // of Windows folders.
    cases.push_back({"the exact name among other cases",
                     {{"WAR3MAP.WTS", Kind::kFile, "upper"}, {"war3map.wts", Kind::kFile, "exact"},
                      {"war3map.WTS", Kind::kFile, "x"}},
                     "exact"});
    cases.push_back({"no exact name: the first in byte order",
                     {{"war3map.WTS", Kind::kFile, "later"}, {"WAR3MAP.wts", Kind::kFile, "first"}},
                     "first"});
    cases.push_back({"a pipe, refused without waiting for a writer",
                     {{"war3map.wts", Kind::kPipe}},
                     std::nullopt,
                     "war3map.wts: cannot open: it is a named pipe, not a file"});
    cases.push_back({"a link to a file", {{"war3map.wts", Kind::kLinkToFile, "linked"}}, "linked"});
    cases.push_back({"a link in another case", {{"WAR3MAP.wts", Kind::kLinkToFile, "linked"}}, "linked"});
#endif

    const fs::path root = fs::temp_directory_path() / ("unitnames-folder-test-" + std::to_string(std::random_device()()));
    for (const LookupCase& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root);
        const fs::path folder = root / "map.w3x";
        fs::create_directories(folder);
        for (const Entry& entry : c.entries) {
            const fs::path path = folder / fs::path(reinterpret_cast<const char8_t*>(entry.name.c_str()));
            switch (entry.kind) {
                case Kind::kFile: writeBytes(path, entry.bytes); break;
                case Kind::kDirectory: fs::create_directory(path); break;
#ifndef _WIN32
                case Kind::kPipe: ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); break;
#else
                case Kind::kPipe: break;
#endif
                case Kind::kLinkToFile:
                    writeBytes(root / "target", entry.bytes);
                    fs::create_symlink(root / "target", path);
                    break;
            }
        }
        if (c.error.empty()) {
            EXPECT_EQ(readMember(folder), c.read);
        } else {
            try {
                readMember(folder);
                ADD_FAILURE() << "not refused";
            } catch (const RunError& error) {
                EXPECT_EQ(std::string(error.what()), folder.string() + ": " + c.error);
            }
        }
    }
    fs::remove_all(root);
}

}  // namespace
