// The texts a map's script shows as string literals: a literal that stands in
// a text argument of one of the game's display functions (see
// display_functions.h), alone or as an operand of concatenation ("+" in
// war3map.j, ".." in Lua) at the argument's top level, parentheses allowed.
// A literal within another call in that argument, in another argument, in a
// comment, an empty one, one never closed, and one that is a reference
// already ("TRIGSTR_...") is none.
//
// A script is read in one pass by a small lexer of its language, whatever
// its bytes: invalid UTF-8, zero bytes, literals or comments never closed,
// parentheses never matched. Nesting past a depth no script reaches is
// counted, not kept, so that the memory the reader takes stays small.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "script/display_functions.h"

namespace unitnames {

enum class ScriptLanguage { kJass, kLua };

// The language of a script member: Lua for "war3map.lua" (any case), JASS
// for the others.
ScriptLanguage scriptLanguageOf(std::string_view member);

struct ScriptText {
    const DisplayFunction* function;
    // The literal as it stands in the script, its quotes or brackets
    // included.
    std::string_view literal;
    // As the map shows it: escapes decoded; a view of the script where the
    // literal holds none.
    std::string_view text;
    // Where the literal begins, from 1.
    std::uint32_t line;
};

// The texts of literals whose escapes were decoded, kept for as long as the
// records that view them: a walk that comes again is given the same bytes,
// in the same order, without keeping them twice. They take no more than the
// script's size and a slice.
class DecodedTexts {
public:
    // The walk begins again: the texts kept come back in their order.
    void rewind() {
        chunk_ = 0;
        offset_ = 0;
    }
    // The next text: the one kept in its place, or what `decode` appends to
    // an empty string of capacity `bound` (no more than `bound` bytes), kept.
    template <typename Decode>
    std::string_view next(std::size_t bound, Decode decode);

    // The most memory the texts of a script of `size` bytes take.
    static std::uint64_t memoryBound(std::uint64_t size) { return size + kChunkBytes; }

private:
    static constexpr std::size_t kLengthBytes = sizeof(std::uint32_t);
    static constexpr std::size_t kChunkBytes = std::size_t{1} << 20;
    // Each text as its length, then its bytes; a chunk never grows past its
    // capacity, so that its texts stay where they are.
    std::vector<std::string> chunks_;
    std::size_t chunk_ = 0;
    std::size_t offset_ = 0;
};

template <typename Decode>
std::string_view DecodedTexts::next(std::size_t bound, Decode decode) {
    if (chunk_ < chunks_.size() && offset_ == chunks_[chunk_].size()) {
        ++chunk_;
        offset_ = 0;
    }
    if (chunk_ < chunks_.size()) {
        const std::string& chunk = chunks_[chunk_];
        std::uint32_t length;
        chunk.copy(reinterpret_cast<char*>(&length), kLengthBytes, offset_);
        const std::string_view text(chunk.data() + offset_ + kLengthBytes, length);
        offset_ += kLengthBytes + length;
        return text;
    }
    if (chunks_.empty() || chunks_.back().capacity() - chunks_.back().size() < kLengthBytes + bound) {
        chunks_.emplace_back().reserve(std::max(kChunkBytes, kLengthBytes + bound));
    }
    std::string& chunk = chunks_.back();
    const std::size_t begin = chunk.size();
    chunk.append(kLengthBytes, '\0');
    decode(chunk);
    const auto length = static_cast<std::uint32_t>(chunk.size() - begin - kLengthBytes);
    chunk.replace(begin, kLengthBytes, reinterpret_cast<const char*>(&length), kLengthBytes);
    // Past the end of the texts kept: the next one is new too.
    chunk_ = chunks_.size();
    return std::string_view(chunk.data() + begin + kLengthBytes, length);
}

// Reads the texts of a script one after the other.
class ScriptTextReader {
public:
    // `decoded` keeps the texts whose escapes are decoded; rewound, it gives
    // those of an earlier reader of the same script.
    ScriptTextReader(std::string_view script, ScriptLanguage language, DecodedTexts& decoded);

    // The next text; nothing at the script's end.
    std::optional<ScriptText> next();

private:
    // What the last token was, as far as calls and concatenation care.
    enum class Token : std::uint8_t {
        kNone, kOpen, kClose, kComma, kConcat, kName, kMemberName, kDot, kLiteral, kOther,
        kRun,  // plain bytes, told apart where a call may follow (see lastToken)
    };
    // An open parenthesis, bracket or brace: a display function's call, a
    // parenthesis that groups what stands in a text argument, or anything
    // else.
    struct Frame {
        const DisplayFunction* function;  // a display function's call; else null
        std::uint32_t argument;           // of that call, from 1
        bool text;                        // whether a literal here is a text
    };
    bool textHere() const { return deeper_ == 0 && !frames_.empty() && frames_.back().text; }
    // A token other than a literal: one waiting for it is a text where the
    // token ends its operand (a ")", a ",", a concatenation).
    void token(Token token);
    void open(char bracket);
    void close();
    void comma();
    // A run of plain bytes: names, numbers, blanks, other operators.
    void plain(std::size_t begin, std::size_t end);
    // The last token, a run's told apart: a name (then lastName_), a
    // member's name, or another.
    Token lastToken();
    enum class LiteralForm : std::uint8_t { kQuoted, kLuaLong };
    // A literal from `begin` to `end` (delimiters included) with `body`
    // between its delimiters, which begins on `line`. Only a literal that
    // may be a text is decoded, and kept.
    void literal(std::size_t begin, std::size_t end, std::string_view body, LiteralForm form, std::uint32_t line);
    std::string_view shownText(std::string_view body, LiteralForm form);

    std::size_t skipJassString(std::size_t at, char quote);
    std::size_t skipLuaString(std::size_t at, char quote);
    // Where a long bracket that opens at `at` ("[", "="s, "[") ends, and its
    // level; nothing where `at` opens none.
    std::optional<std::size_t> longBracketLevel(std::size_t at) const;
    // Past the long bracket of `level` that closes what begins at `at`; the
    // script's end where none does.
    std::size_t closeLongBracket(std::size_t at, std::size_t level, bool& closed) const;
    void countLines(std::size_t from, std::size_t to);

    std::string_view script_;
    ScriptLanguage language_;
    DecodedTexts& decoded_;
    std::size_t at_ = 0;
    std::uint32_t line_ = 1;
    Token last_ = Token::kNone;
    std::string_view lastName_;
    std::string_view run_;   // the last run of plain bytes, its blanks at the end left out
    bool afterDot_ = false;  // whether it came right after a dot
    std::vector<Frame> frames_;
    std::size_t deeper_ = 0;  // nesting past the frames kept
    // A literal that is a text once the token after it ends its operand,
    // and a text found.
    std::optional<ScriptText> waiting_;
    std::optional<ScriptText> ready_;
};

}  // namespace unitnames
