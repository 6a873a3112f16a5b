// The choice between the two kinds of map, made once, above both.
#pragma once

#include <filesystem>
#include <memory>

#include "map/map_source.h"

namespace unitnames {

// Opens the map at `path`: a folder of members when the path names a
// directory (or a link to one), an archive otherwise. Throws RunError when
// it cannot be opened.
std::unique_ptr<MapSource> openMap(const std::filesystem::path& path);

}  // namespace unitnames
