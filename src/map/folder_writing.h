// The members of a map folder written in place (see map_writing.h).
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/replaced_file.h"
#include "map/map_writing.h"

namespace unitnames {

class FolderWriting : public MapWriting {
public:
    explicit FolderWriting(std::filesystem::path folder);
    ~FolderWriting() override;

    void replace(const MemberPlace& place, std::string bytes) override;
    std::string add(const std::string& name, std::string bytes) override;
    void finish() override;

private:
    struct Staged {
        std::string shownName;
        std::unique_ptr<ReplacedFile> file;
        std::string bytes;  // to be read back
    };
    // Writes `bytes` to a temporary file beside `path`, the file that
    // messages name `shownName`.
    void stage(const std::filesystem::path& path, std::string shownName, std::string bytes);
    // What an interrupt says now, with `written` members put in place.
    std::string interrupted(const std::vector<std::string>& written) const;

    std::filesystem::path folder_;
    std::vector<Staged> staged_;
    // Folders made for new members, removed again where the run fails.
    std::vector<std::filesystem::path> madeFolders_;
    bool finished_ = false;
};

}  // namespace unitnames
