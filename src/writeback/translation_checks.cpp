/*
 * Runs a text and its translation through a table of checks, each a function that compares the two
 * and gives back a message or nothing. Small scanners do the reading: one hands out the pipe
 * codes, another collects the data references, both as places or views in the text they were
 * given, so that text must outlive the results. The checks share no state, and the table's order
 * sets the order in which problems are reported. What a message quotes from a text goes through
 * shownOnOneLine, which keeps the message on one line.
 */
#include "writeback/translation_checks.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "common/ascii.h"
#include "writeback/catalog_translations.h"
#include "writeback/table_blocks.h"

namespace unitnames {

namespace {

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (asciiLower(c) >= 'a' && asciiLower(c) <= 'f');
}

bool isAsciiLetterOrDigit(char c) {
    return isAsciiLetter(c) || (c >= '0' && c <= '9');
}

// The bytes of the character that begins at `at`: its first byte and the
// continuation bytes that follow, as many as that byte announces (a byte
// that begins no character of UTF-8 stands alone).
std::size_t characterLength(std::string_view text, std::size_t at) {
    const auto first = static_cast<unsigned char>(text[at]);
    // A character cut short gives fewer bytes than announced: 0xE2 0x82 at the end of a text
    // announces three and gives 2. `at` must lie within the text, as its byte is read unchecked.
    const std::size_t announced = first < 0xC0 ? 1 : first < 0xE0 ? 2 : first < 0xF0 ? 3 : 4;
    std::size_t end = at + 1;
    while (end < text.size() && end < at + announced && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    return end - at;
}

// Counts the bytes that are not continuation bytes, so "é" (0xC3 0xA9) counts once and an empty
// text gives 0.
std::size_t characterCount(std::string_view text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace

std::string shownOnOneLine(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes from 0x80 up pass unchanged, which leaves the characters of UTF-8 whole; only
        // ASCII control bytes are escaped.
        if (byte >= 0x20 && byte != 0x7F) {
            shown += c;
        } else if (c == '\n') {
            shown += "\\n";
        } else if (c == '\r') {
            shown += "\\r";
        } else if (c == '\t') {
            shown += "\\t";
        } else {
            // Three octal digits, the top two bits first: 0x1B becomes \033.
            shown += {'\\', static_cast<char>('0' + (byte >> 6)), static_cast<char>('0' + ((byte >> 3) & 7)),
                      static_cast<char>('0' + (byte & 7))};
        }
    }
    return shown;
}

namespace {

// The codes the game reads after a "|", in any case.
enum class PipeCode {
    kColour,     // |c and eight hexadecimal digits: a colour begins
    kColourEnd,  // |r
    kLineBreak,  // |n
};

// Calls `each(kind, at, size)` for each code of `text`, in order: where it
// begins and its bytes. A "|" that begins no code is passed over.
template <typename Each>
void forEachPipeCode(std::string_view text, Each each) {
    for (std::size_t at = text.find('|'); at != std::string_view::npos;) {
        // Where no code begins, the search goes on from the very next byte, so in "||r" the second
        // "|" still begins a code.
        std::size_t next = at + 1;
        if (next < text.size()) {
            const char letter = asciiLower(text[next]);
            // The size is tested before the digits, as the iterators would otherwise run past the
            // end: "|c" and eight digits make 10 bytes. A colour code cut short matches neither
            // branch and is passed over.
            if (letter == 'c' && text.size() - at >= 10 &&
                std::all_of(text.begin() + static_cast<std::ptrdiff_t>(at + 2),
                            text.begin() + static_cast<std::ptrdiff_t>(at + 10), isHexDigit)) {
                each(PipeCode::kColour, at, std::size_t{10});
                next = at + 10;
            } else if (letter == 'r' || letter == 'n') {
                each(letter == 'r' ? PipeCode::kColourEnd : PipeCode::kLineBreak, at, std::size_t{2});
                next = at + 2;
            }
        }
        at = text.find('|', next);
    }
}

// "the text has 2 colour codes (|cffffcc00, |cff00ff00), the translation 1
// (|cffffcc00)"; without the codes where `listed` is false.
std::string compared(std::string_view one, std::string_view many, const std::vector<std::string_view>& inText,
                     const std::vector<std::string_view>& inTranslation, bool listed = true) {
    const auto list = [&](const std::vector<std::string_view>& codes) {
        std::string text;
        if (!listed || codes.empty()) return text;
        for (const std::string_view code : codes) text += (text.empty() ? " (" : ", ") + shownOnOneLine(code);
        return text + ")";
    };
    // Only the first count carries a noun; the second is a bare number that leans on it.
    return "the text has " + counted(inText.size(), one, many) + list(inText) + ", the translation " +
           std::to_string(inTranslation.size()) + list(inTranslation);
}

// The problems of one check, joined; nothing where there are none.
std::optional<std::string> joined(const std::vector<std::string>& problems) {
    if (problems.empty()) return std::nullopt;
    std::string text;
    for (const std::string& problem : problems) text += (text.empty() ? "" : "; ") + problem;
    return text;
}

// The codes of each kind that a text holds, in order.
struct PipeCodes {
    std::vector<std::string_view> colours;
    std::vector<std::string_view> colourEnds;
    std::vector<std::string_view> lineBreaks;
};
// Sorts the codes by kind in one pass; the views point into `text` and keep the case it wrote them
// in.
PipeCodes pipeCodesOf(std::string_view text) {
    PipeCodes codes;
    forEachPipeCode(text, [&](PipeCode kind, std::size_t at, std::size_t size) {
        (kind == PipeCode::kColour      ? codes.colours
         : kind == PipeCode::kColourEnd ? codes.colourEnds
                                        : codes.lineBreaks)
            .push_back(text.substr(at, size));
    });
    return codes;
}

// A colour, whatever the case of its digits.
std::uint32_t colourValue(std::string_view code) {
    // Expects a whole colour code from forEachPipeCode: its eight digits fill the 32 bits exactly,
    // so "|cffffcc00" and "|CFFFFCC00" both give 0xFFFFCC00.
    std::uint32_t value = 0;
    for (const char digit : code.substr(2)) {
        const char lower = asciiLower(digit);
        // ASCII digits sort below the letters, so one comparison tells them apart: "c" gives 2 +
        // 10 = 12.
        value = value << 4 | static_cast<std::uint32_t>(lower <= '9' ? lower - '0' : lower - 'a' + 10);
    }
    return value;
}

// Compares the colours as sorted values, so a translation may put its coloured words in another
// order, but a colour used twice must be used twice there too. The |r codes carry no value and are
// compared by number alone.
std::optional<std::string> colourCodes(const CheckedTranslation& checked) {
    const PipeCodes text = pipeCodesOf(checked.text);
    const PipeCodes translation = pipeCodesOf(checked.translation);
    const auto colours = [](const std::vector<std::string_view>& codes) {
        std::vector<std::uint32_t> values;
        values.reserve(codes.size());
        for (const std::string_view code : codes) values.push_back(colourValue(code));
        std::sort(values.begin(), values.end());
        return values;
    };
    std::vector<std::string> problems;
    if (colours(text.colours) != colours(translation.colours)) {
        problems.push_back(compared("colour code", "colour codes", text.colours, translation.colours));
    }
    if (text.colourEnds.size() != translation.colourEnds.size()) {
        problems.push_back(compared("|r", "|r", text.colourEnds, translation.colourEnds, false));
    }
    return joined(problems);
}

// Counts |n and line feeds apart, so a translation that puts a line feed in place of a |n fails
// both comparisons and gets both messages, joined by "; ".
std::optional<std::string> lineBreaks(const CheckedTranslation& checked) {
    const PipeCodes text = pipeCodesOf(checked.text);
    const PipeCodes translation = pipeCodesOf(checked.translation);
    std::vector<std::string> problems;
    if (text.lineBreaks.size() != translation.lineBreaks.size()) {
        problems.push_back(compared("|n", "|n", text.lineBreaks, translation.lineBreaks, false));
    }
    const auto lineFeeds = [](std::string_view text) {
        return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    };
    const std::size_t inText = lineFeeds(checked.text);
    const std::size_t inTranslation = lineFeeds(checked.translation);
    if (inText != inTranslation) {
        problems.push_back("the text has " + counted(inText, "line feed", "line feeds") + ", the translation " +
                           std::to_string(inTranslation));
    }
    return joined(problems);
}

// The data references of `text`, in order: "<", an object's code (four
// letters or digits, or two such codes joined by ":"), ",", a field's name
// (letters and digits), optionally "," and one more character, then ">":
// <AHbz,DataA1>, <A07X:AOws,Dur5>, <AHbz,DataA1,%>. Each try reads no
// further than the next "<" but for the one more character, so the text is
// read once, whatever it holds.
std::vector<std::string_view> dataReferencesOf(std::string_view text) {
    std::vector<std::string_view> references;
    // Needs `at` no greater than the text's size, or the subtraction would wrap; both callers pass
    // the place just after a character they have found.
    const auto code = [&](std::size_t at) {
        return text.size() - at >= 4 && std::all_of(text.begin() + static_cast<std::ptrdiff_t>(at),
                                                    text.begin() + static_cast<std::ptrdiff_t>(at + 4),
                                                    isAsciiLetterOrDigit);
    };
    // Goes on from the byte after this "<", whether or not the try succeeded, so "<<AHbz,DataA1>"
    // still yields the reference that begins at the second "<".
    for (std::size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
        std::size_t end = at + 1;
        if (!code(end)) continue;
        end += 4;
        if (end < text.size() && text[end] == ':') {
            if (!code(end + 1)) continue;
            // Five bytes: the ":" and the four of the second code.
            end += 5;
        }
        if (end >= text.size() || text[end] != ',') continue;
        const std::size_t field = ++end;
        while (end < text.size() && isAsciiLetterOrDigit(text[end])) ++end;
        // A field's name needs at least one character, and something must follow it.
        if (end == field || end >= text.size()) continue;
        // The extra character is taken whole, even if it has several bytes. In "<AHbz,DataA1,%>"
        // `end` stands at the second comma, 12, and moves by 1 + 1 to the ">" at 14. A ">" right
        // after that comma is taken as the extra character, so another must follow to close the
        // reference.
        if (text[end] == ',' && end + 1 < text.size()) end += 1 + characterLength(text, end + 1);
        if (end >= text.size() || text[end] != '>') continue;
        references.push_back(text.substr(at, end + 1 - at));
    }
    return references;
}

// Compares which references occur, not how often or in what order: a translation may repeat one or
// move it, but may not drop one or bring in a new one.
std::optional<std::string> dataReferences(const CheckedTranslation& checked) {
    std::vector<std::string_view> text = dataReferencesOf(checked.text);
    std::vector<std::string_view> translation = dataReferencesOf(checked.translation);
    // Takes its list by value, so that sorting leaves the caller's in the order of the text, which
    // the message keeps.
    const auto asSet = [](std::vector<std::string_view> references) {
        std::sort(references.begin(), references.end());
        references.erase(std::unique(references.begin(), references.end()), references.end());
        return references;
    };
    if (asSet(text) == asSet(translation)) return std::nullopt;
    // Each reference once, where it first stands.
    const auto distinct = [](std::vector<std::string_view>& references) {
        std::unordered_set<std::string_view> seen;
        // insert() tells whether the reference is new, and remove_if keeps the order of those that
        // stay. The counts in the message are therefore of distinct references.
        references.erase(std::remove_if(references.begin(), references.end(),
                                        [&](std::string_view reference) { return !seen.insert(reference).second; }),
                         references.end());
    };
    distinct(text);
    distinct(translation);
    return compared("data reference", "data references", text, translation);
}

// Asks only whether a space stands at each end, not how many: two spaces against one pass, and a
// line feed or tab is no space here. An empty text has none at either end.
std::optional<std::string> spacesAtEitherEnd(const CheckedTranslation& checked) {
    std::vector<std::string> problems;
    const auto compare = [&](std::string_view end, bool inText, bool inTranslation) {
        if (inText && !inTranslation) {
            problems.push_back("the text " + std::string(end) + " with a space, the translation does not");
        } else if (!inText && inTranslation) {
            problems.push_back("the translation " + std::string(end) + " with a space, the text does not");
        }
    };
    const std::string_view text = checked.text;
    const std::string_view translation = checked.translation;
    compare("begins", text.starts_with(' '), translation.starts_with(' '));
    compare("ends", text.ends_with(' '), translation.ends_with(' '));
    return joined(problems);
}

std::optional<std::string> hotkeyLength(const CheckedTranslation& checked) {
    // An empty translation of a hotkey fails as well, with a count of 0.
    if (!checked.hotkey || isOneCharacter(checked.translation)) return std::nullopt;
    return "a hotkey is one character, the translation " + std::to_string(characterCount(checked.translation)) + " (" +
           shownOnOneLine(checked.translation) + ")";
}

// Where `text` shows `key` in colour: a colour code, the key's one
// character in any case, then |r; nothing where it does not.
std::optional<std::string_view> highlightOf(std::string_view text, std::string_view key) {
    std::optional<std::string_view> found;
    forEachPipeCode(text, [&](PipeCode kind, std::size_t at, std::size_t size) {
        // The walk cannot be stopped, so once a place is found the later codes are skipped, which
        // keeps the first. The size test makes sure there is a character after the code for
        // characterLength to read.
        if (found || kind != PipeCode::kColour || at + size >= text.size()) return;
        const std::size_t character = at + size;
        const std::size_t end = character + characterLength(text, character);
        // For "|cffffcc00V|rillager" and the key "v", the character stands at 10, `end` is 11, and
        // the view found is the first 13 bytes. Two coloured letters do not match, since |r must
        // follow the first at once.
        if (text.size() - end >= 2 && text[end] == '|' && asciiLower(text[end + 1]) == 'r' &&
            equalIgnoringAsciiCase(text.substr(character, end - character), key)) {
            found = text.substr(at, end + 2 - at);
        }
    });
    return found;
}

// Asks something of the translation only where the text itself shows its key in colour. The text
// is searched for the hotkey's own key, the translation for the key the map will show, so a
// tooltip must follow its hotkey's translation.
std::optional<std::string> hotkeyInItsTooltip(const CheckedTranslation& checked) {
    if (!checked.tooltipHotkey) return std::nullopt;
    const TooltipHotkey& hotkey = *checked.tooltipHotkey;
    const std::optional<std::string_view> highlight = highlightOf(checked.text, hotkey.key);
    if (!highlight || highlightOf(checked.translation, hotkey.shownKey)) return std::nullopt;
    return "the text shows its hotkey " + shownOnOneLine(hotkey.key) + " in colour (" + shownOnOneLine(*highlight) +
           "), the translation " +
           (hotkey.translated ? "does not show the hotkey's translation " + shownOnOneLine(hotkey.shownKey) + " in colour"
                              : "does not show it in colour (the hotkey is not translated)");
}

// Looks at the translation alone, by the same "}" rule that tableCanHold applies to a line,
// whatever the text's own lines hold.
std::optional<std::string> linesThatEndABlock(const CheckedTranslation& checked) {
    if (blockCanHold(checked.translation)) return std::nullopt;
    return std::string(kBlockEndProblem);
}

// A row of the table: `compares` is handed on as TranslationProblem::check, and `problem` must
// give nothing for a pass, as a message of any kind counts as a failure.
struct TranslationCheck {
    std::string_view compares;
    // What is wrong; nothing where the translation passes.
    std::optional<std::string> (*problem)(const CheckedTranslation& checked);
};

// Problems are reported in the order of these rows. A new check needs a row here and the array's
// size raised with it.
constexpr std::array<TranslationCheck, 7> kTranslationChecks = {{
    {"colour codes", colourCodes},
    {"line breaks", lineBreaks},
    {"data references", dataReferences},
    {"spaces at either end", spacesAtEitherEnd},
    {"hotkey", hotkeyLength},
    {"hotkey in its tooltip", hotkeyInItsTooltip},
    {"lines that end a block", linesThatEndABlock},
}};

}  // namespace

void forEachTranslationProblem(const CheckedTranslation& checked,
                               const std::function<void(const TranslationProblem&)>& each) {
    for (const TranslationCheck& check : kTranslationChecks) {
        // The problem is a temporary that ends with the call, so a callback that wants to keep the
        // message must copy it.
        if (std::optional<std::string> message = check.problem(checked)) each({check.compares, std::move(*message)});
    }
}

bool hasTranslationProblem(const CheckedTranslation& checked) {
    // Stops at the first check that fails; its message is built and dropped.
    return std::any_of(kTranslationChecks.begin(), kTranslationChecks.end(),
                       [&](const TranslationCheck& check) { return check.problem(checked).has_value(); });
}

bool isOneCharacter(std::string_view text) {
    // The test for empty comes first because characterLength reads the first byte. "é" is 2 bytes
    // of 2 and passes; "ab" is 1 of 2 and does not, nor does a letter followed by a separate
    // combining accent.
    return !text.empty() && characterLength(text, 0) == text.size();
}

}  // namespace unitnames
