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
    // Lists the folder; nothing in it is opened yet. Throws RunError when it
    // cannot be listed.
    explicit MapFolder(std::filesystem::path path);

    bool isPartOfTheMap(const std::filesystem::path& path) const override;
    const char* kind() const override { return "map folder"; }

protected:
    std::unique_ptr<MemberFile> openMemberFile(const char* memberName, const std::string& what) override;

private:
    std::vector<std::filesystem::path> names_;          // of the folder's entries, sorted
    std::vector<std::filesystem::path> openedMembers_;  // the paths of the members opened
};

// Which of `names` (sorted, of the entries of one folder) holds the member
// `memberName`, as an archive matches names: without regard to the case of
// ASCII letters, the name written exactly first. Null when none does.
const std::filesystem::path* findMemberName(const std::vector<std::filesystem::path>& names,
                                            std::string_view memberName);

}  // namespace unitnames
