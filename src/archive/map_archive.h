// Read-only access to the map archive: opening it and loading members whole.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "common/byte_buffer.h"

namespace unitnames {

class MapArchive {
public:
    // Opens the archive for reading only, letting other processes write to
    // the file meanwhile. Throws RunError (with the usage) when it cannot be
    // opened.
    explicit MapArchive(std::filesystem::path path);

    const std::filesystem::path& path() const { return path_; }
    // How messages name one of its members: "<archive path>: <member>".
    std::string describeMember(const char* memberName) const;

    // The whole content of one member, exactly the bytes it holds, nothing
    // converted. Throws RunError when the member is absent, its buffer cannot
    // be had, or it cannot be read in full (a read error or damaged data).
    ByteBuffer loadMemberFile(const char* memberName) const;
    // The same for a member that a map may lack: nothing when it is absent.
    std::optional<ByteBuffer> loadMemberFileIfPresent(const char* memberName) const;

    // Releases the archive file; nothing can be loaded afterwards.
    void close() { handle_.reset(); }

private:
    struct Closer {
        void operator()(void* handle) const;
    };

    std::filesystem::path path_;
    std::unique_ptr<void, Closer> handle_;
};

}  // namespace unitnames
