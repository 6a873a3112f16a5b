// The map's own texts (kind "map"): the blocks of its default trigger
// strings that no object data uses, which the map's other members use
// instead: its name, author and description (war3map.w3i), the texts of its
// triggers (war3map.wtg, war3map.wct) and of its script.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "records/name_record.h"
#include "script/script_texts.h"
#include "strings/string_uses.h"
#include "strings/trigger_string_table.h"

namespace unitnames {

// The members whose references tell where a map's own text is used, in the
// order they are looked in: a text's member is the first that references it.
inline constexpr std::array<std::string_view, 6> kMapTextMembers = {
    "war3map.w3i", "war3map.wtg", "war3map.wct", "war3map.j", "scripts\\war3map.j", "war3map.lua",
};

// Whether a member of kMapTextMembers is a script, whose literal texts the
// map shows too.
constexpr bool isScriptMember(std::string_view member) {
    return member.ends_with(".j") || member.ends_with(".lua");
}

// Gives `writer` a record of kind kMapKind for every number of `table` that
// `uses` does not say object data uses, in ascending order: its text, and
// as its member `members[m]`, where m is the first member that `uses` says
// references it (1 and up), or 0 (the table's own member). False once the
// writer can take no more.
bool writeMapTexts(const StringUses& uses, const TriggerStringTable& table, std::span<const std::string> members,
                   NameWriter& writer);

// Gives `writer` a record of kind kMapKind for every literal text of the
// script `script`, the member `member`, in the order they stand: no number,
// its text, the function that shows it, the literal and its line.
// `decoded` keeps the texts decoded for a walk that comes again. False once
// the writer can take no more.
bool writeScriptTexts(std::string_view member, std::string_view script, DecodedTexts& decoded, NameWriter& writer);

}  // namespace unitnames
