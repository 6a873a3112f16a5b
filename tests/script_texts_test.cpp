/*
 * Checks which string literals of a map script ScriptTextReader reports, and how it decodes them.
 * textsOf() runs a reader to its end and flattens each text into a Found, which the table of cases
 * compares in order, for JASS and Lua alike. Two further tests look at what the table cannot show:
 * that a second reading after DecodedTexts::rewind() gives the same bytes at the same addresses,
 * and that a million unmatched parentheses do no harm to the result. The reader's texts are views,
 * so the script and the DecodedTexts must outlive their use.
 */
#include "script/script_texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using unitnames::DecodedTexts;
using unitnames::ScriptLanguage;
using unitnames::ScriptText;
using unitnames::ScriptTextReader;

// "<function>@<line>=<text>" for each text, and the literal as it stands.
struct Found {
    std::string text;
    // Includes the delimiters, whether quotes or long brackets, and leaves escapes undecoded.
    std::string literal;
    bool operator==(const Found&) const = default;
};
// GoogleTest finds this by argument-dependent lookup and prints mismatches with it instead of raw
// bytes.
std::ostream& operator<<(std::ostream& out, const Found& found) {
    return out << found.text << " [" << found.literal << "]";
}

// Copies each text into strings, because decoded is local and the views would not survive the
// return.
std::vector<Found> textsOf(std::string_view script, ScriptLanguage language) {
    DecodedTexts decoded;
    std::vector<Found> found;
    ScriptTextReader reader(script, language, decoded);
    while (const std::optional<ScriptText> text = reader.next()) {
        found.push_back({std::string(text->function->name) + "@" + std::to_string(text->line) + "=" +
                             std::string(text->text),
                         std::string(text->literal)});
    }
    return found;
}

struct Case {
    const char* what;
    ScriptLanguage language;
    std::string script;
    std::vector<Found> texts;
};

constexpr ScriptLanguage kJass = ScriptLanguage::kJass;
constexpr ScriptLanguage kLua = ScriptLanguage::kLua;

class ScriptTexts : public ::testing::TestWithParam<Case> {};

TEST_P(ScriptTexts, AreTheLiteralsInTextArguments) {
    const Case& c = GetParam();
    EXPECT_EQ(textsOf(c.script, c.language), c.texts) << c.what;
}

const Case kCases[] = {
    {"a text argument", kJass, "call DisplayTextToForce(GetPlayersAll(), \"The gate has fallen!\")\n",
     {{"DisplayTextToForce@1=The gate has fallen!", "\"The gate has fallen!\""}}},
    {"another argument, another function, a nested call", kJass,
     "call DisplayTimedTextToForce(GetPlayersAll(), S2R(\"5\"), \"Gold\")\n"
     "call ExecuteFunc(\"Trig_Main\")\ncall TriggerRegisterPlayerChatEvent(t, p, \"-help\", true)\n"
     "call DisplayTextToForce(\"first\", I2S(S2I(\"5\")))\n",
     {{"DisplayTimedTextToForce@1=Gold", "\"Gold\""}}},
    {"concatenation at the argument's top level, parentheses allowed", kJass,
     "call BJDebugMsg((\"Gold: \" + I2S(g)) + \"!\")\ncall BJDebugMsg(s + \"x\" == y)\n",
     {{"BJDebugMsg@1=Gold: ", "\"Gold: \""}, {"BJDebugMsg@1=!", "\"!\""}}},
    {"two text arguments", kJass,
     "set q = CreateQuestBJ(bj_QUESTTYPE_REQ_DISCOVERED, \"Title\", \"Text\", \"icon.blp\")\n",
     {{"CreateQuestBJ@1=Title", "\"Title\""}, {"CreateQuestBJ@1=Text", "\"Text\""}}},
    {"comments, rawcodes, empty literals and references", kJass,
     "// call BJDebugMsg(\"comment\")\ncall BJDebugMsg(\"\")\ncall BJDebugMsg(\"TRIGSTR_012\")\n"
     "call SetPlayerName('A(0,', \"Name\") // \"x\"\n",
     {{"SetPlayerName@4=Name", "\"Name\""}}},
    {"escapes decoded, lines counted through literals", kJass,
     "call BJDebugMsg(\"a\\\"b\\\\c\\nd\")\r\ncall BJDebugMsg(\"two\nlines\")\r\ncall BJDebugMsg(\"3\")\r\n",
     {{"BJDebugMsg@1=a\"b\\c\nd", "\"a\\\"b\\\\c\\nd\""},
      {"BJDebugMsg@2=two\nlines", "\"two\nlines\""},
      {"BJDebugMsg@4=3", "\"3\""}}},
    {"a literal never closed: the texts before it", kJass,
     "call BJDebugMsg(\"before\")\ncall BJDebugMsg(\"never closed)\ncall BJDebugMsg(\"after\")\n",
     {{"BJDebugMsg@1=before", "\"before\""}}},
    {"unmatched parentheses and a call never closed", kJass,
     ")))call BJDebugMsg(\"a\")(((call BJDebugMsg(\"b\"", {{"BJDebugMsg@1=a", "\"a\""}}},
    {"Lua: quotes of both kinds, concatenation, a call without parentheses", kLua,
     "DisplayTextToForce(GetPlayersAll(), 'single' .. n .. \"double\")\nBJDebugMsg \"bare\"\n"
     "BJDebugMsg [[long]]\nprint(\"not shown\")\n",
     {{"DisplayTextToForce@1=single", "'single'"},
      {"DisplayTextToForce@1=double", "\"double\""},
      {"BJDebugMsg@2=bare", "\"bare\""},
      {"BJDebugMsg@3=long", "[[long]]"}}},
    {"Lua: a name after . or : is another function's", kLua,
     "obj.BJDebugMsg(\"a\")\nobj:BJDebugMsg(\"b\")\nx = \"c\" .. BJDebugMsg(\"d\")\n",
     {{"BJDebugMsg@3=d", "\"d\""}}},
    {"Lua: comments of any level", kLua,
     "-- BJDebugMsg(\"a\")\n--[[ BJDebugMsg(\"b\")\n]] --[==[ ]] BJDebugMsg(\"c\") ]==]\nBJDebugMsg(\"d\")\n",
     {{"BJDebugMsg@4=d", "\"d\""}}},
    {"Lua: escapes", kLua,
     "BJDebugMsg(\"\\65\\x42\\u{43}\\u{20AC}\\z\n   D\\\r\nE\\'\")\n",
     {{"BJDebugMsg@1=ABC\xE2\x82\xAC" "D\nE'", "\"\\65\\x42\\u{43}\\u{20AC}\\z\n   D\\\r\nE\\'\""}}},
    {"Lua: long strings skip their first line break and read CR LF as a line feed", kLua,
     "BJDebugMsg([==[\r\nline ]] one\r\nline two]==])\nBJDebugMsg([[\nx]])\n",
     {{"BJDebugMsg@1=line ]] one\nline two", "[==[\r\nline ]] one\r\nline two]==]"},
      {"BJDebugMsg@4=x", "[[\nx]]"}}},
    {"Lua: a string ends at its line, unclosed", kLua, "BJDebugMsg(\"open\nBJDebugMsg(\"next\")\n",
     {{"BJDebugMsg@2=next", "\"next\""}}},
    {"Lua: an index, a table and a method's argument are no operands", kLua,
     "BJDebugMsg(t[\"key\"])\nBJDebugMsg({\"a\", \"b\"})\nBJDebugMsg(s:format(\"%d\"), \"x\")\n"
     "BJDebugMsg(\"a\" == s and \"yes\" or \"no\")\nBJDebugMsg((\"%d\"):format(1))\n",
     {}},
    {"Lua: parentheses around an operand, nested", kLua, "BJDebugMsg(((\"deep\")) .. ((\"er\")))\n",
     {{"BJDebugMsg@1=deep", "\"deep\""}, {"BJDebugMsg@1=er", "\"er\""}}},
};

// The prefix names this suite Cases/ScriptTexts. That keeps it apart from the plain ScriptTexts
// suite of the TESTs below, which has another fixture class; GoogleTest allows one class per
// suite.
INSTANTIATE_TEST_SUITE_P(Cases, ScriptTexts, ::testing::ValuesIn(kCases));

TEST(ScriptTexts, GiveTheSameDecodedTextsWhenReadAgain) {
    // Both literals hold an escape, so their decoded bytes cannot be a view of the script. Without
    // escapes, equal addresses could come from the script itself and prove nothing.
    const std::string script = "call BJDebugMsg(\"a\\tb\")\ncall BJDebugMsg(\"c\\\\d\")\n";
    DecodedTexts decoded;
    std::vector<std::string_view> first;
    ScriptTextReader reader(script, kJass, decoded);
    while (const std::optional<ScriptText> text = reader.next()) first.push_back(text->text);
    // The second reader has to go through the same script in the same order for its texts to land
    // where the first ones did.
    decoded.rewind();
    ScriptTextReader again(script, kJass, decoded);
    for (const std::string_view text : first) {
        const std::optional<ScriptText> next = again.next();
        // ASSERT, since the lines below dereference next.
        ASSERT_TRUE(next);
        // The same bytes, where they were.
        EXPECT_EQ(next->text.data(), text.data());
        EXPECT_EQ(next->text, text);
    }
    EXPECT_FALSE(again.next());
    // The views from the first reading are checked again after the second, which must have left
    // the right bytes under them.
    EXPECT_EQ(first, (std::vector<std::string_view>{"a\tb", "c\\d"}));
}

TEST(ScriptTexts, ReadNestingPastTheLimitInSmallMemory) {
    // A million parentheses never closed, then a text that stands in one.
    std::string script(1000000, '(');
    // This call is itself closed; only the depth around it keeps its text from being reported.
    script += "BJDebugMsg(\"deep\")";
    EXPECT_TRUE(textsOf(script, kJass).empty());
    // Closing parentheses with nothing open must not upset the depth, so the call after them still
    // counts as an ordinary one.
    script = std::string(1000000, ')') + "call BJDebugMsg(\"shallow\")";
    EXPECT_EQ(textsOf(script, kJass), (std::vector<Found>{{"BJDebugMsg@1=shallow", "\"shallow\""}}));
}

}  // namespace
