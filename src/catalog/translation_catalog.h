// A gettext PO catalog as translation tools and gettext's own tools write
// it, read back: its entries, each with its context, source text and
// translation, found by context and source text. Comments of every kind are
// read past, but for the flags ("#, fuzzy"); obsolete entries ("#~") are
// left out; strings may go on over several lines, with every escape of C
// that PO allows; lines end in LF or CR LF; a UTF-8 byte-order mark is read
// past. A catalog is UTF-8 text: the header must say so, where it names a
// charset, and every string must be.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace unitnames {

struct CatalogKey;

class TranslationCatalog {
public:
    struct Entry {
        std::string_view context;  // empty where hasContext is false
        std::string_view source;   // msgid
        // msgstr; for a plural entry, its first non-empty msgstr[N].
        std::string_view translation;
        std::size_t line = 0;             // where the entry begins
        std::size_t translationLine = 0;  // where its msgstr begins
        bool hasContext = false;
        bool plural = false;
        bool fuzzy = false;
    };

    // Reads `text`, the catalog's bytes, named `name` in messages. With a
    // language (a normalised code, "deDE"), the header's Language must be
    // empty, that language, or the language alone ("de"). Throws RunError
    // ("<name>:<line>: <what>") for a catalog that cannot be read so, and
    // when its entries and texts, with the `heldBesides` bytes that reading
    // it holds already (its text), would take more than `memoryBudget`.
    TranslationCatalog(std::string_view text, std::string name, const std::string& language,
                       std::uint64_t memoryBudget, std::uint64_t heldBesides = 0);
    // The entries are views of the catalog's own strings.
    TranslationCatalog(const TranslationCatalog&) = delete;
    TranslationCatalog& operator=(const TranslationCatalog&) = delete;

    const std::string& name() const { return name_; }
    // Its entries in the order of the catalog, the header left out.
    const std::vector<Entry>& entries() const { return entries_; }
    // The entry of that context and source text, as a catalog shows them
    // (see report/catalog_key.h); nothing when there is none.
    const Entry* find(const CatalogKey& key) const;
    // The memory the catalog holds besides its text.
    std::uint64_t memoryHeld() const { return held_; }

private:
    void index(std::size_t slots);

    std::string name_;
    // The strings as they read, unescaped, one after another: entries view
    // them.
    std::string strings_;
    std::vector<Entry> entries_;
    // Open addressing over the entries with a context: the high half of
    // their key's hash and their index plus one, 0 in an empty slot.
    std::vector<std::uint64_t> slots_;
    std::uint64_t held_ = 0;
};

}  // namespace unitnames
