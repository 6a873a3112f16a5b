#include "app/open_map.h"

#include <system_error>

#include "archive/map_archive.h"
#include "common/run_error.h"
#include "map/map_folder.h"

namespace unitnames {

std::unique_ptr<MapSource> openMap(const std::filesystem::path& path) {
    namespace fs = std::filesystem;
    std::error_code unknown;  // a path that cannot be looked at: the archive's opening says why
    switch (fs::status(path, unknown).type()) {
        case fs::file_type::directory: return std::make_unique<MapFolder>(path);
        // Opened, a pipe would wait for a writer, and a device might act.
        case fs::file_type::fifo:
            throw RunError(displayPath(path), "cannot open as a map archive: it is a named pipe, not a file");
        case fs::file_type::character:
        case fs::file_type::block:
            throw RunError(displayPath(path), "cannot open as a map archive: it is a device, not a file");
        case fs::file_type::socket:
            throw RunError(displayPath(path), "cannot open as a map archive: it is a socket, not a file");
        default: return std::make_unique<MapArchive>(path);
    }
}

}  // namespace unitnames
