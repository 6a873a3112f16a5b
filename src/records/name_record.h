// One text the walk finds (a name, a tooltip, a hotkey, a text of the map's
// own), and what the report's writers take them through: the walk yields
// records, a writer gives them the bytes of its format.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/object_kinds.h"
#include "strings/trigger_string_table.h"

namespace unitnames {

// The two tables of object records in unit data.
enum class ObjectTable { kStandard, kCustom };

// Where the text of a name comes from.
enum class Resolution {
    kLiteral,  // the unit data's own text, the same in every language
    kLocale,   // a reference, given by the language's own trigger strings
    kDefault,  // a reference, given by the map's default trigger strings
    kMissing,  // a reference to a number no table holds: the text is empty
};

// How the reports name a resolution: "locale", "default", "missing"; empty
// for literal text.
constexpr std::string_view resolutionName(Resolution resolved) {
    switch (resolved) {
        case Resolution::kLocale: return "locale";
        case Resolution::kDefault: return "default";
        case Resolution::kMissing: return "missing";
        case Resolution::kLiteral: break;
    }
    return {};
}

// A text of object data, or (kind kMapKind) a text of the map's own, which
// has no object, table, set or field: a trigger string, or a literal text of
// its script.
struct NameRecord {
    std::string_view object;  // the object's codes, up to their first zero byte
    ObjectTable table;
    // "war3map.w3u", "war3mapSkin.w3u", "war3map.w3a", ...; for a text of the
    // map's own, the member that uses it ("war3map.w3i", "war3map.j", ...)
    // or "war3map.wts".
    std::string_view member;
    std::uint32_t set;        // the modification set, from 0 (0 before format version 3)
    std::string_view field;   // one of the kind's text fields: "unam", "utip", "anam", ...
    // For a "TRIGSTR_" reference, the number it names; nothing for literal
    // text.
    std::optional<std::int32_t> string;
    // The text: the literal text, or the trigger string for that number
    // (empty when there is none).
    TriggerString text;
    Resolution resolved = Resolution::kLiteral;
    // The language of `text`, a normalised code ("deDE"); empty for the
    // map's default texts.
    std::string_view locale = {};
    // Where the language's own trigger strings gave `text`: the name in the
    // map's default texts, which it translates.
    TriggerString defaultText = {};
    const ObjectKind* kind = &kUnitKind;
    // The level (the variation, for doodads) of a kind with levels, as read;
    // nothing for the other kinds.
    std::optional<std::int32_t> level = std::nullopt;
    // How a translator knows the field: "Name", "Tooltip", "Hotkey"; for a
    // literal text of the map's script, the function that shows it; empty
    // for the map's other texts.
    std::string_view label = {};
    // For a literal text of the map's script: the game's function it is
    // passed to ("DisplayTextToForce"), the literal as it stands in the
    // member, its quotes or brackets included, and the line where it
    // begins, from 1.
    std::string_view function = {};
    std::string_view literal = {};
    std::uint32_t line = 0;

    bool isMapText() const { return field.empty(); }
    bool isScriptLiteral() const { return !function.empty(); }
};

// A writer may keep a record's views until it finishes: they are views of
// the members and the tables, which the run holds to its end.
class NameWriter {
public:
    virtual ~NameWriter() = default;
    // Writes one record; false once the report can take no more (a write
    // failed, or the report reached its limit): the walk then stops.
    virtual bool write(const NameRecord& record) = 0;
    // Whether the writer needs every record once more, from the first, once
    // the walk has given them all: a catalog learns in a first walk which
    // names come more than once.
    virtual bool walkAgain() { return false; }
    // Whether the writer reads, of the records in a language, what the
    // language says (their texts, where they were resolved from); where it
    // does not, in a walk, it is given the names in the default texts, with
    // their language.
    virtual bool readsTranslations() const { return true; }
    // Hands on what the writer still holds. Gives why the report cannot be
    // whole, where the writer could not take every record for a reason of
    // its own.
    virtual std::optional<std::string> finish() { return std::nullopt; }
    // What the user should be told of a report that is whole, once it is
    // finished ("<what>: <why>").
    virtual std::vector<std::string> notices() const { return {}; }
    // Whether the report, once finished, lists problems that the user must
    // see to before going on (the translations -f check finds wrong): the
    // run then ends with a status of its own.
    virtual bool listsProblems() const { return false; }
};

}  // namespace unitnames
