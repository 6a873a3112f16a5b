// What the end-to-end tests share: the built executable run as a user would,
// on maps the test builds with the archive library (archives) or as files
// (folders), from a temporary working directory.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "map_writer/map_writer.h"
#include "support/tool_run.h"

namespace unitnames::testing {

namespace fs = std::filesystem;
namespace mw = unitnames::mapwriter;

inline const std::string kOldReport = "an earlier report\r\n";

std::string readFile(const fs::path& path);
void writeFile(const fs::path& path, const std::string& bytes);
// Everything under `folder`: each path and its bytes (a folder's, empty).
std::vector<std::pair<std::string, std::string>> snapshot(const fs::path& folder);
// What a map holds: an archive's bytes, or a folder's entries and theirs.
std::string mapContents(const fs::path& map);
// The records of JSON Lines, a line each, read by a JSON parser.
std::vector<nlohmann::json> jsonRecords(const std::string& lines);
mw::UnitModification text(std::string field, std::string value);
// The same at a level (a doodad's variation), as the kinds with levels give
// it.
mw::UnitModification atLevel(std::string field, std::string value, std::int32_t level);
// `catalog` with the entry of each context translated: its msgstr replaced
// by the string given (escaped as PO escapes it).
std::string translate(std::string catalog, const std::vector<std::pair<std::string, std::string>>& translations);
// Whether the run's peak memory can be measured (not under the sanitizers
// or an emulator).
bool measuresMemory();

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "unitnames-e2e-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        maps_ = root_ / "maps";
        work_ = root_ / "work";
        fs::create_directories(maps_);
        fs::create_directories(work_);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(root_, ignored);
    }

    fs::path writeMap(const std::vector<mw::Member>& members, const mw::ArchiveOptions& options = {},
                      const std::string& name = "map.w3x") {
        const fs::path path = maps_ / name;
        mw::writeMapArchive(path, members, options);
        return path;
    }

    // A map kept as a folder: each file's name and bytes; a name that ends
    // in "/" is a folder of its own.
    fs::path writeFolder(const std::vector<std::pair<std::string, std::string>>& files,
                         const std::string& name = "map.w3x") {
        const fs::path folder = maps_ / fs::path(reinterpret_cast<const char8_t*>(name.c_str()));
        fs::create_directories(folder);
        for (const auto& [file, bytes] : files) {
            if (file.ends_with('/')) {
                fs::create_directories(folder / file);
            } else {
                fs::create_directories((folder / file).parent_path());
                writeFile(folder / file, bytes);
            }
        }
        return folder;
    }

    ToolResult run(const std::vector<std::string>& args, const ToolLimits& limits = {}) {
        return runTool(args, work_, {}, unitnames::testing::toolExecutable(), limits);
    }

    // Runs on `map` with an earlier report in place, and checks that the map
    // is left exactly as it was and that no temporary file is left behind.
    // `options` go before the map, `extraArgs` after it.
    ToolResult runOnMap(const fs::path& map, std::vector<std::string> extraArgs = {}, const ToolLimits& limits = {},
                        const std::vector<std::string>& options = {}) {
        writeFile(report(), kOldReport);
        const std::string before = mapContents(map);
        extraArgs.insert(extraArgs.begin(), map.string());
        extraArgs.insert(extraArgs.begin(), options.begin(), options.end());
        ToolResult result = run(extraArgs, limits);
        EXPECT_EQ(mapContents(map), before) << "the map changed";
        EXPECT_EQ(workFiles(), std::vector<std::string>{"out.txt"});
        return result;
    }

    fs::path report() const { return work_ / "out.txt"; }

    // The names in the working directory, sorted.
    std::vector<std::string> workFiles() const {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(work_)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path root_;
    fs::path maps_;  // where the maps lie
    fs::path work_;  // the tool's working directory
};

}  // namespace unitnames::testing
