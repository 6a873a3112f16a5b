// A map kept as a folder: its members are the files in it, under the names
// they have in an archive (a member in a folder of the archive,
// "scripts\war3map.j", in that folder of the map's). Map projects keep maps this way under
// version control, and current editors can save them so.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "map/map_source.h"

namespace unitnames {

// The name of the entry of `folder` that holds `memberName`, as an archive
// matches names: without regard to the case of ASCII letters, the name
// written exactly first, then the first in byte order. Empty when none does;
// `error` says when the folder cannot be listed.
std::filesystem::path findFolderEntry(const std::filesystem::path& folder, std::string_view memberName,
                                      std::error_code& error);

class MapFolder : public MapSource {
public:
    // Nothing in the folder is opened yet. Throws RunError when it cannot be
    // listed.
    explicit MapFolder(std::filesystem::path path);

    bool isPartOfTheMap(const std::filesystem::path& path) const override;
    std::string shownName(std::string_view memberName) const override;
    const char* kind() const override { return "map folder"; }
    // Writes into the folder itself, which `output` must name.
    std::unique_ptr<MapWriting> startWriting(const std::filesystem::path& output) override;
    // The languages of "_Locales/<code>.w3mod/war3map.wts", every part of
    // the path matched as members are.
    std::vector<std::string> locales() override;

protected:
    std::unique_ptr<MemberFile> openMemberFile(const char* memberName, const std::string& what) override;
    FoundMember openLocaleStringsFile(const std::string& code) override;

private:
    // Opens the member at `name`, relative to the folder, if it is a file.
    std::unique_ptr<MemberFile> openFile(const std::filesystem::path& name, const std::string& what);
    // The trigger strings of each language the folder carries, by code:
    // their paths relative to the folder, found once. Of several language
    // folders for one code (names that differ in case), the one named as
    // the code is written wins, then the first in byte order that holds
    // trigger strings.
    const std::map<std::string, std::filesystem::path>& localeMembers();

    std::vector<std::filesystem::path> openedMembers_;  // the paths of the members opened
    std::optional<std::map<std::string, std::filesystem::path>> localeMembers_;
};

}  // namespace unitnames
