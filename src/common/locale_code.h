// A language as maps name it: two letters of language and two of country,
// "deDE", as the game and its editors name their languages (a map folder's
// "_Locales/deDE.w3mod"). Codes are always normalised before use: four ASCII
// letters, so that one can safely stand in a member's path.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace unitnames {

// The normalised code ("deDE") of `text` in any case, written "deDE",
// "de_DE" or "de-DE"; nothing for anything else.
std::optional<std::string> normaliseLocaleCode(std::string_view text);

}  // namespace unitnames
