// A gettext PO catalog as translation tools and gettext's own tools write
// it, read back: its entries, each with its context, source text and
// translation, found by context and source text. Comments of every kind are
// read past, but for the flags ("#, fuzzy"); obsolete entries ("#~") are
// left out; strings may go on over several lines, with every escape of C
// that PO allows; lines end in LF or CR LF; a UTF-8 byte-order mark is read
// past. A catalog is UTF-8 text: the header must say so, where it names a
// charset, and every string must be. A source text or translation is taken
// as the map shows it: a CR directly before a line feed or at its end (a run
// of them), which catalogs of earlier versions of the tool wrote for the
// line ends of tables whose lines end in CR LF, is dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/byte_buffer.h"
#include "common/large_allocation.h"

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

    // Reads the catalog's first `size` bytes of `text`, named `name` in
    // messages; the strings are unescaped where they stand, so that the
    // catalog takes no more memory than its text and its entries. With a
    // language (a normalised code, "deDE"), the header's Language must be
    // empty, that language, or the language alone ("de"). Throws RunError
    // ("<name>:<line>: <what>") for a catalog that cannot be read so, and
    // when its text and entries would take more than `memoryBudget` bytes.
    TranslationCatalog(ByteBuffer text, std::size_t size, std::string name, const std::string& language,
                       std::uint64_t memoryBudget);
    // The same over a copy of `text`.
    TranslationCatalog(std::string_view text, std::string name, const std::string& language,
                       std::uint64_t memoryBudget)
        : TranslationCatalog(ByteBuffer::copyOf(text), text.size(), std::move(name), language, memoryBudget) {}
    TranslationCatalog(const TranslationCatalog&) = delete;
    TranslationCatalog& operator=(const TranslationCatalog&) = delete;

    const std::string& name() const { return name_; }
    // Its entries in the order of the catalog, the header left out.
    std::size_t size() const { return entries_.size(); }
    Entry entry(std::size_t index) const;
    // The index of the entry of that context and source text, as a catalog
    // shows them (see catalog_key.h); nothing when there is none.
    std::optional<std::size_t> find(const CatalogKey& key) const;
    // The memory the catalog holds, its text among it.
    std::uint64_t memoryHeld() const { return held_; }

private:
    friend class CatalogParser;
    // An entry, packed: its strings as places in the text, which is at most
    // 256 MiB.
    struct Stored {
        std::uint32_t contextAt, contextSize;
        std::uint32_t sourceAt, sourceSize;
        std::uint32_t translationAt, translationSize;
        std::uint32_t line, translationLine;
        std::uint8_t flags;
    };
    static constexpr std::uint8_t kHasContext = 1;
    static constexpr std::uint8_t kPlural = 2;
    static constexpr std::uint8_t kFuzzy = 4;
    // Its source text lost CRs that a catalog of an earlier version wrote
    // for the line ends of a table whose lines end in CR LF.
    static constexpr std::uint8_t kSourceCrsDropped = 8;

    std::string name_;
    ByteBuffer text_;  // the strings, unescaped, where the catalog's text stood
    std::vector<Stored, LargeAllocator<Stored>> entries_;
    // Open addressing over the entries: the high half of their key's hash
    // and their index plus one, 0 in an empty slot.
    std::vector<std::uint64_t, LargeAllocator<std::uint64_t>> slots_;
    // Names are looked for in the order of the map, which is a catalog's
    // own: the entry after the last one found is tried first.
    mutable std::size_t next_ = 0;
    std::uint64_t held_ = 0;
};

}  // namespace unitnames
