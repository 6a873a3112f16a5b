// The catalog a run writes into a trigger-string table (-f wts --catalog),
// read whole before anything of the map is.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "catalog/translation_catalog.h"

namespace unitnames {

// The most the tool reads of a catalog, as of a member of a map.
inline constexpr std::uint64_t kCatalogSizeLimit = std::uint64_t{256} << 20;

// Reads the catalog at `path` ("-" for standard input; a named pipe is read
// too), for the language `language` (normalised; empty for the default
// texts). Throws RunError for a catalog that cannot be read, that is larger
// than kCatalogSizeLimit (a file is refused before it is read), or that with
// what reading it builds would take more than `memoryBudget` bytes.
std::unique_ptr<TranslationCatalog> readCatalog(const std::filesystem::path& path, const std::string& language,
                               std::uint64_t memoryBudget);

}  // namespace unitnames
