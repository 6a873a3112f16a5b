// Read-only access to the map archive: opening it and loading members whole.
#pragma once

#include <filesystem>
#include <memory>

#include "common/byte_buffer.h"

namespace unitnames {

struct ArchiveCloser {
    void operator()(void* handle) const;
};
// The open archive; closing it releases the file.
using MapArchive = std::unique_ptr<void, ArchiveCloser>;

// Opens the archive for reading only, letting other processes write to the
// file meanwhile. Throws RunError (with the usage) when it cannot be opened.
MapArchive openMapArchive(const std::filesystem::path& path);

// The whole content of one member, exactly the bytes it holds, nothing
// converted. Throws RunError when the member is absent, its buffer cannot be
// had, or it cannot be read in full (a read error or damaged data).
ByteBuffer loadMemberFile(const MapArchive& archive, const std::filesystem::path& archivePath, const char* memberName);

}  // namespace unitnames
