// Read-only access to the map archive: opening it and loading members whole.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "common/byte_buffer.h"

namespace unitnames {

class MapArchive {
public:
    // The most the tool reads of one member, and of all members together.
    // Real maps stay far below it.
    static constexpr std::uint64_t kMemberSizeLimit = std::uint64_t{256} << 20;

    // Opens the archive for reading only, letting other processes write to
    // the file meanwhile. Throws RunError (with the usage) when it cannot be
    // opened.
    explicit MapArchive(std::filesystem::path path);

    const std::filesystem::path& path() const { return path_; }
    // How messages name one of its members: "<archive path>: <member>".
    std::string describeMember(const char* memberName) const;

    // The whole content of one member, exactly the bytes it holds, nothing
    // converted; nothing when the archive has no such member (a map may lack
    // some). Throws RunError when the member is too large, its buffer cannot
    // be had, or it cannot be read in full (a read error or damaged data).
    std::optional<ByteBuffer> loadMemberFile(const char* memberName);

    // Releases the archive file; nothing can be loaded afterwards.
    void close() { handle_.reset(); }

private:
    struct Closer {
        void operator()(void* handle) const;
    };

    std::filesystem::path path_;
    std::unique_ptr<void, Closer> handle_;
    std::uint64_t loadedBytes_ = 0;  // of the members loaded so far
};

}  // namespace unitnames
