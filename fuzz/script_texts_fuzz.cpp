// The script reader over arbitrary bytes, in both languages (the first byte
// chooses): every text it finds stands where it says, in a text argument's
// literal, and a second reading gives the same texts, the decoded ones where
// the first kept them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include "script/script_texts.h"

using unitnames::DecodedTexts;
using unitnames::ScriptLanguage;
using unitnames::ScriptText;
using unitnames::ScriptTextReader;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

bool within(std::string_view part, std::string_view whole) {
    return part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const ScriptLanguage language = (data[0] & 1) != 0 ? ScriptLanguage::kLua : ScriptLanguage::kJass;
    const std::string_view script(reinterpret_cast<const char*>(data + 1), size - 1);
    DecodedTexts decoded;
    std::vector<ScriptText> texts;
    ScriptTextReader reader(script, language, decoded);
    const char* after = script.data();
    std::uint32_t line = 1;
    while (const std::optional<ScriptText> text = reader.next()) {
        // In the order they stand, each a literal of the script on the line
        // it begins on, shown non-empty and not a reference.
        check(within(text->literal, script) && text->literal.data() >= after);
        after = text->literal.data() + text->literal.size();
        const char first = text->literal.front();
        check(first == '"' || (language == ScriptLanguage::kLua && (first == '\'' || first == '[')));
        check(text->line >= line);
        line = text->line;
        std::uint32_t lines = 1;
        for (const char* c = script.data(); c < text->literal.data(); ++c) lines += *c == '\n';
        check(text->line == lines);
        check(!text->text.empty() && !text->text.starts_with("TRIGSTR_"));
        check(text->text.size() <= text->literal.size());
        check(text->function != nullptr && unitnames::findDisplayFunction(text->function->name) == text->function);
        texts.push_back(*text);
    }
    decoded.rewind();
    ScriptTextReader again(script, language, decoded);
    for (const ScriptText& text : texts) {
        const std::optional<ScriptText> next = again.next();
        check(next && next->literal.data() == text.literal.data() && next->literal.size() == text.literal.size() &&
              next->text.data() == text.text.data() && next->text.size() == text.text.size() &&
              next->line == text.line && next->function == text.function);
    }
    check(!again.next());
    return 0;
}
