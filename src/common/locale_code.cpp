/*
 * Splits a language code by its length into two halves, then checks and recases them letter by
 * letter, so that a bad character anywhere yields nothing rather than a partial code.
 */
#include "common/locale_code.h"

#include "common/ascii.h"

namespace unitnames {

std::optional<std::string> normaliseLocaleCode(std::string_view text) {
    // The two halves, with or without a separator between them.
    std::string_view language;
    std::string_view country;
    // The size test comes first, so text[2] and both substr calls stay in range even for empty
    // text.
    if (text.size() == 4) {
        language = text.substr(0, 2);
        country = text.substr(2);
    } else if (text.size() == 5 && (text[2] == '_' || text[2] == '-')) {
        language = text.substr(0, 2);
        country = text.substr(3);
    } else {
        return std::nullopt;
    }
    std::string code;
    for (const char c : language) {
        // Only the length has been checked so far: "d3DE" gets here and is refused at the "3".
        if (!isAsciiLetter(c)) return std::nullopt;
        code.push_back(asciiLower(c));
    }
    for (const char c : country) {
        if (!isAsciiLetter(c)) return std::nullopt;
        code.push_back(asciiUpper(c));
    }
    return code;
}

}  // namespace unitnames
