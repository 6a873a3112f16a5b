// A map archive (MPQ), read through the archive library, for reading only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "map/map_source.h"

namespace unitnames {

class MapArchive : public MapSource {
public:
    // Opens the archive for reading only, letting other processes write to
    // the file meanwhile. Throws RunError when it cannot be opened.
    explicit MapArchive(std::filesystem::path path);

    bool isPartOfTheMap(const std::filesystem::path& path) const override;
    const char* kind() const override { return "archive"; }
    void close() override { handle_.reset(); }
    // A new archive at `output`: a copy of this one with the members
    // written (see archive_writing.h).
    std::unique_ptr<MapWriting> startWriting(const std::filesystem::path& output) override;
    // Opens the member stored under `place.name` and `place.locale` exactly;
    // nothing where the archive holds none.
    std::optional<MemberLoad> openStoredMember(const MemberPlace& place);
    // The game's languages, where the archive holds
    // "_Locales\<code>.w3mod\war3map.wts" or "war3map.wts" under the
    // language's locale ID.
    std::vector<std::string> locales() override;

protected:
    std::unique_ptr<MemberFile> openMemberFile(const char* memberName, const std::string& what) override;
    // "_Locales\<code>.w3mod\war3map.wts", else "war3map.wts" under the
    // locale ID of the language.
    FoundMember openLocaleStringsFile(const std::string& code) override;

private:
    // The member behind the library's file handle `handle`, which it takes.
    std::unique_ptr<MemberFile> memberFile(void* handle, const std::string& what);

    struct Closer {
        void operator()(void* handle) const;
    };
    std::unique_ptr<void, Closer> handle_;
    std::uint64_t sectorSize_ = 0;
};

}  // namespace unitnames
