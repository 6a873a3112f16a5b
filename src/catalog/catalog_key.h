// A text as a translation catalog holds it: the entry's context,
// "<object>/<field>", then "/<set>" from set 1 on, then ":<level>" where the
// kind has levels and the level is not 0 (for a text of the map's own, the
// member that uses it), and its source text, the text in the map's default
// texts, as the map shows it. gettext tells entries apart by the two as the
// catalog shows them (see po_text.h), so the tool does too: when it writes a
// catalog, and when it finds the names a catalog translates.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "catalog/po_text.h"
#include "records/name_record.h"
#include "strings/trigger_string_table.h"

namespace unitnames {

struct CatalogKey {
    std::string_view object;  // for a text of the map's own, its member
    std::string_view field;   // empty for a text of the map's own
    std::uint32_t set = 0;
    std::int32_t level = 0;  // 0 where the kind has none
    TriggerString source;
    // Whether the object's codes and the source show as they are.
    bool objectAsItIs = true;
    bool sourceAsItIs = true;

    // The context's bytes, the object's codes as they are, into `out`.
    void context(std::string& out) const;
    // The source as a catalog holds it (see TextPieces).
    TextPieces sourceShown() const { return {source, !sourceAsItIs, true}; }
    // Whether the source is one line whose bytes show in a catalog as they
    // are, without a CR that a catalog would drop: then it is that line.
    bool plainSource() const {
        return sourceAsItIs && !source.linesJoined && source.shownLine().find('\r') == std::string_view::npos;
    }
};

// The name a record gives in the default texts: its text, or where a
// language's trigger strings gave its text, the default one.
inline const TriggerString& catalogSourceOf(const NameRecord& record) {
    return record.resolved == Resolution::kLocale ? record.defaultText : record.text;
}

// What a catalog knows a record's object by: its codes, or for a text of the
// map's own, its member.
inline std::string_view catalogObjectOf(const NameRecord& record) {
    return record.isMapText() ? record.member : record.object;
}

// The key of the text `record` gives, in the default texts; nothing for a
// text whose default text shows empty, which no catalog holds.
std::optional<CatalogKey> catalogKeyOf(const NameRecord& record);

// A hash of a key as the catalog shows it.
std::uint64_t catalogKeyHash(const CatalogKey& key);
// The same of a context and a source as a catalog holds them: the same
// hash where they are what the catalog shows of a key.
std::uint64_t catalogKeyHash(std::string_view context, std::string_view source);

// Whether two keys show as one.
bool sameCatalogKey(const CatalogKey& a, const CatalogKey& b);
// Whether the key shows as the catalog's context and source.
bool catalogKeyIs(const CatalogKey& key, std::string_view catalogContext, std::string_view catalogSource);

}  // namespace unitnames
