#include "app/catalog_file.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "common/run_error.h"
#include "platform/input_file.h"

namespace unitnames {

std::unique_ptr<TranslationCatalog> readCatalog(const std::filesystem::path& path, const std::string& language,
                               std::uint64_t memoryBudget) {
    const bool standardInput = path == "-";
    const std::string name = standardInput ? "standard input" : displayPath(path);
    platform::InputFile file;
    std::string why;
    if (standardInput) {
        file.openStandardInput();
    } else if (!file.openFileOrPipe(path, why)) {
        throw RunError(name, "cannot open: " + why);
    }
    const std::uint64_t most = std::min(kCatalogSizeLimit, memoryBudget);
    const auto tooLarge = [&](const std::string& size) {
        if (kCatalogSizeLimit <= memoryBudget) {
            return RunError(name, "too large: " + size + " pass the limit of " + std::to_string(kCatalogSizeLimit >> 20) +
                                      " MiB for a catalog");
        }
        return RunError(name, "too large: " + size + " pass the " + std::to_string(memoryBudget) +
                                  " bytes of memory that the map leaves of the limit of 480 MiB for a map's memory");
    };
    // A file is refused by its size, before it is read.
    if (!file.isStream() && file.size() > most) throw tooLarge("its " + std::to_string(file.size()) + " bytes");

    ByteBuffer text;
    std::size_t filled = 0;
    try {
        // A file's room: its size and a byte, to see it end where it did.
        const std::uint64_t room = file.isStream() ? std::uint64_t{1} << 20 : file.size() + 1;
        text = ByteBuffer::uninitialised(static_cast<std::size_t>(std::max<std::uint64_t>(1, std::min(room, most))));
        while (true) {
            if (filled == text.size()) {
                if (filled >= most) {
                    // Full at the limit: one more byte tells a stream that
                    // ends there from one that goes on, without a second
                    // buffer of the limit's size.
                    char more;
                    const long got = file.read(&more, 1, why);
                    if (got < 0) throw RunError(name, "cannot read: " + why);
                    if (got > 0) throw tooLarge("more than " + std::to_string(most) + " bytes");
                    break;
                }
                // A stream grows by doubling, within the limit.
                ByteBuffer grown = ByteBuffer::uninitialised(std::min<std::uint64_t>(2 * text.size(), most));
                std::memcpy(grown.data(), text.data(), filled);
                text = std::move(grown);
            }
            const long got = file.read(text.data() + filled, text.size() - filled, why);
            if (got < 0) throw RunError(name, "cannot read: " + why);
            if (got == 0) break;
            filled += static_cast<std::size_t>(got);
        }
        if (filled > most) throw tooLarge("more than " + std::to_string(most) + " bytes");
    } catch (const std::bad_alloc&) {
        throw RunError(name, "not enough memory to read it");
    }
    file.close();
    // Its room counts, all of it, with what reading it builds.
    const std::uint64_t room = text.size();
    std::unique_ptr<TranslationCatalog> catalog =
        std::make_unique<TranslationCatalog>(std::move(text), filled, name, language, memoryBudget - std::min(memoryBudget, room - filled));
    return catalog;
}

}  // namespace unitnames
