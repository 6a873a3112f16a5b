// A translation checked against its text for the codes the game reads in
// texts, which no gettext tool knows: a translation that breaks one passes
// msgfmt --check and shows wrong in the game. Colour codes (|cAARRGGBB up to
// |r), line breaks (|n and line feeds), data references that the game fills
// in (<AHbz,DataA1>), spaces at either end, a hotkey's one key and its place
// in its tooltip, and lines that a table cannot hold. Codes are read in any
// case (|C, |R, |N, hexadecimal digits). Each check is a row of one table
// (see translation_checks.cpp), and reads each text in one pass, whatever
// its bytes: unbalanced "<" and "|", codes cut short.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace unitnames {

// A tooltip's hotkey, which the tooltip may show in colour
// ("|cffffcc00V|rillager").
struct TooltipHotkey {
    std::string_view key;  // the hotkey's text: one character
    // What the map shows for the hotkey: its translation, one character, or
    // where it has none, its own text.
    std::string_view shownKey;
    bool translated = false;
};

// A text of the map (a catalog's msgid) and its translation (the msgstr).
struct CheckedTranslation {
    std::string_view text;
    std::string_view translation;
    // Whether the text is a hotkey's (a field whose label says Hotkey).
    bool hotkey = false;
    // For a tooltip: its hotkey, where that is one character and so is what
    // the map shows for it.
    std::optional<TooltipHotkey> tooltipHotkey = std::nullopt;
};

// A check that a translation fails.
struct TranslationProblem {
    std::string_view check;  // what it compares: "colour codes"
    // What is wrong, in plain words, with the codes concerned ("the text has
    // 2 colour codes (|cffffcc00, |cff00ff00), the translation 1
    // (|cffffcc00)"): one line, whatever the texts hold.
    std::string message;
};

// Calls `each(problem)` for each check that `checked` fails, in the order of
// the table.
void forEachTranslationProblem(const CheckedTranslation& checked,
                               const std::function<void(const TranslationProblem&)>& each);

// Whether `checked` fails a check.
bool hasTranslationProblem(const CheckedTranslation& checked);

// A text in a message: on one line, its control bytes escaped as a catalog
// escapes them.
std::string shownOnOneLine(std::string_view text);

// Whether `text` is one character: one code point of UTF-8.
bool isOneCharacter(std::string_view text);

}  // namespace unitnames
