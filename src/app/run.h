// The whole run, from the map's path to the finished report.
#pragma once

#include <filesystem>

namespace unitnames {

// Reads the map's unit data and trigger strings and writes "out.txt" in the
// working directory. Throws RunError for everything that goes wrong, and may
// let std::bad_alloc through.
void runUnitNames(const std::filesystem::path& archivePath);

// The line that tells how to call the tool.
inline constexpr const char* kUsage = "usage: unitnames MAP_ARCHIVE";

}  // namespace unitnames
