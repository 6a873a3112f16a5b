// A map archive (MPQ), read through the archive library, for reading only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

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

protected:
    std::unique_ptr<MemberFile> openMemberFile(const char* memberName, const std::string& what) override;

private:
    struct Closer {
        void operator()(void* handle) const;
    };
    std::unique_ptr<void, Closer> handle_;
    std::uint64_t sectorSize_ = 0;
};

}  // namespace unitnames
