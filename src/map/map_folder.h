// A map kept as a folder: its members are the files directly in it, under
// the names they have in an archive. Map projects keep maps this way under
// version control, and current editors can save them so.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "map/map_source.h"

namespace unitnames {

class MapFolder : public MapSource {
public:
    // Nothing in the folder is opened yet. Throws RunError when it cannot be
    // listed.
    explicit MapFolder(std::filesystem::path path);

    bool isPartOfTheMap(const std::filesystem::path& path) const override;
    const char* kind() const override { return "map folder"; }

protected:
    std::unique_ptr<MemberFile> openMemberFile(const char* memberName, const std::string& what) override;

private:
    // The name of the folder's entry that holds `memberName`, as an archive
    // matches names: without regard to the case of ASCII letters, the name
    // written exactly first, then the first in byte order. Empty when none
    // does. Only names that match are kept while the folder is listed: a
    // folder may hold thousands of imports.
    std::filesystem::path findMemberName(std::string_view memberName) const;

    std::vector<std::filesystem::path> openedMembers_;  // the paths of the members opened
};

}  // namespace unitnames
