#include "script/script_texts.h"

#include <algorithm>
#include <array>

#include "common/ascii.h"
#include "strings/trigger_string_table.h"

namespace unitnames {

namespace {

// Nesting deeper than this is counted, not kept: scripts nest a few levels.
constexpr std::size_t kFrameLimit = 256;

// What a byte may be, looked up once. Scripts are mostly names, numbers,
// blanks and operators that neither call, group, separate nor concatenate:
// plain bytes, read in runs, of which only the last token matters. The
// others begin what the lexer reads one by one: literals, comments,
// brackets, commas, concatenation, a member's dot, a line break.
enum ByteClass : std::uint8_t { kPlain = 0, kBlank = 1, kNameStart = 2, kDigit = 3, kSpecial = 4 };
constexpr std::array<ByteClass, 256> byteClasses(std::string_view special) {
    std::array<ByteClass, 256> classes{};
    for (int c = 0; c < 256; ++c) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') classes[c] = kBlank;
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_') classes[c] = kNameStart;
        if (c >= '0' && c <= '9') classes[c] = kDigit;
    }
    for (const char c : special) classes[static_cast<unsigned char>(c)] = kSpecial;
    return classes;
}
constexpr std::array<ByteClass, 256> kJassBytes = byteClasses("\n\"'()[]{},/+");
constexpr std::array<ByteClass, 256> kLuaBytes = byteClasses("\n\"'()[]{},-.:");
ByteClass classOf(char c) {
    return kJassBytes[static_cast<unsigned char>(c)];
}
bool isNamePart(char c) {
    const ByteClass byteClass = classOf(c);
    return byteClass == kNameStart || byteClass == kDigit;
}
bool isBlank(char c) {
    return classOf(c) == kBlank;
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
bool isLineBreak(char c) {
    return c == '\n' || c == '\r';
}
bool isLuaSpace(char c) {
    return isBlank(c) || c == '\n';
}

// Past a line break at `at` ("\n", "\r", "\r\n" or "\n\r", one break as Lua
// reads them).
std::size_t pastLineBreak(std::string_view bytes, std::size_t at) {
    const char first = bytes[at++];
    if (at < bytes.size() && isLineBreak(bytes[at]) && bytes[at] != first) ++at;
    return at;
}

// A JASS string's body as the game shows it: a backslash takes the byte
// after it, as the escape it begins or as itself.
void decodeJass(std::string_view body, std::string& out) {
    for (std::size_t at = 0; at < body.size();) {
        const std::size_t slash = body.find('\\', at);
        out.append(body.substr(at, slash - at));
        if (slash == std::string_view::npos || slash + 1 >= body.size()) break;
        const char c = body[slash + 1];
        switch (c) {
            case 'n': out.push_back('\n'); break;
            case 'r': out.push_back('\r'); break;
            case 't': out.push_back('\t'); break;
            case 'b': out.push_back('\b'); break;
            case 'f': out.push_back('\f'); break;
            default: out.push_back(c); break;
        }
        at = slash + 2;
    }
}

// Appends the UTF-8 form of a code point, as Lua writes one: up to six bytes,
// for values up to 2^31 - 1.
void appendUtf8(std::string& out, std::uint32_t value) {
    if (value < 0x80) {
        out.push_back(static_cast<char>(value));
        return;
    }
    char bytes[6];
    int count = 0;
    std::uint32_t firstMax = 0x3F;  // what the first byte has room for
    do {
        bytes[5 - count++] = static_cast<char>(0x80 | (value & 0x3F));
        value >>= 6;
        firstMax >>= 1;
    } while (value > firstMax);
    bytes[5 - count] = static_cast<char>((~firstMax << 1) | value);
    out.append(bytes + 5 - count, static_cast<std::size_t>(count + 1));
}

// A Lua short string's body as Lua reads it. An escape Lua refuses gives the
// bytes that follow the backslash as they are.
void decodeLua(std::string_view body, std::string& out) {
    for (std::size_t at = 0; at < body.size();) {
        const std::size_t slash = body.find('\\', at);
        out.append(body.substr(at, slash - at));
        if (slash == std::string_view::npos || slash + 1 >= body.size()) break;
        at = slash + 1;
        const char c = body[at++];
        switch (c) {
            case 'a': out.push_back('\a'); break;
            case 'b': out.push_back('\b'); break;
            case 'f': out.push_back('\f'); break;
            case 'n': out.push_back('\n'); break;
            case 'r': out.push_back('\r'); break;
            case 't': out.push_back('\t'); break;
            case 'v': out.push_back('\v'); break;
            case '\n':
            case '\r':
                out.push_back('\n');
                at = pastLineBreak(body, at - 1);
                break;
            case 'z':
                while (at < body.size() && isLuaSpace(body[at])) ++at;
                break;
            case 'x': {
                const int high = at < body.size() ? hexValue(body[at]) : -1;
                const int low = at + 1 < body.size() ? hexValue(body[at + 1]) : -1;
                if (high < 0 || low < 0) {
                    out.push_back(c);
                    break;
                }
                out.push_back(static_cast<char>(high * 16 + low));
                at += 2;
                break;
            }
            case 'u': {
                std::size_t digit = at + 1;
                std::uint32_t value = 0;
                bool fits = at < body.size() && body[at] == '{';
                for (; fits && digit < body.size() && hexValue(body[digit]) >= 0; ++digit) {
                    fits = value <= (0x7FFFFFFFu >> 4);
                    value = value * 16 + static_cast<std::uint32_t>(hexValue(body[digit]));
                }
                if (!fits || digit == at + 1 || digit >= body.size() || body[digit] != '}') {
                    out.push_back(c);
                    break;
                }
                appendUtf8(out, value);
                at = digit + 1;
                break;
            }
            default:
                if (isDigit(c)) {
                    unsigned value = static_cast<unsigned>(c - '0');
                    for (int more = 0; more < 2 && at < body.size() && isDigit(body[at]); ++more) {
                        value = value * 10 + static_cast<unsigned>(body[at++] - '0');
                    }
                    out.push_back(static_cast<char>(value & 0xFF));
                } else {
                    out.push_back(c);  // a quote, a backslash, or one Lua refuses
                }
                break;
        }
    }
}

// A Lua long string's body as Lua reads it: its first line break skipped,
// every line break a line feed.
void decodeLuaLong(std::string_view body, std::string& out) {
    std::size_t at = !body.empty() && isLineBreak(body[0]) ? pastLineBreak(body, 0) : 0;
    while (at < body.size()) {
        const std::size_t lineBreak = body.find_first_of("\r\n", at);
        out.append(body.substr(at, lineBreak - at));
        if (lineBreak == std::string_view::npos) break;
        out.push_back('\n');
        at = pastLineBreak(body, lineBreak);
    }
}

}  // namespace

ScriptLanguage scriptLanguageOf(std::string_view member) {
    constexpr std::string_view kLua = ".lua";
    return member.size() >= kLua.size() && equalIgnoringAsciiCase(member.substr(member.size() - kLua.size()), kLua)
               ? ScriptLanguage::kLua
               : ScriptLanguage::kJass;
}

namespace {

// The display functions by the length of their names: most calls of a
// script are of other functions, told apart by their length alone.
struct FunctionsByLength {
    std::uint64_t lengths = 0;  // a bit for each length a name has
    std::array<std::vector<const DisplayFunction*>, 64> byLength;
    FunctionsByLength() {
        for (const DisplayFunction& function : kDisplayFunctions) {
            lengths |= std::uint64_t{1} << function.name.size();
            byLength[function.name.size()].push_back(&function);
        }
    }
};
const FunctionsByLength kFunctionsByLength;

}  // namespace

const DisplayFunction* findDisplayFunction(std::string_view name) {
    if (name.size() >= 64 || (kFunctionsByLength.lengths >> name.size() & 1) == 0) return nullptr;
    for (const DisplayFunction* function : kFunctionsByLength.byLength[name.size()]) {
        if (function->name.back() == name.back() && function->name == name) return function;
    }
    return nullptr;
}

ScriptTextReader::ScriptTextReader(std::string_view script, ScriptLanguage language, DecodedTexts& decoded)
    : script_(script), language_(language), decoded_(decoded) {}

void ScriptTextReader::countLines(std::size_t from, std::size_t to) {
    line_ += static_cast<std::uint32_t>(std::count(script_.begin() + from, script_.begin() + to, '\n'));
}

void ScriptTextReader::token(Token token) {
    if (waiting_ && (token == Token::kClose || token == Token::kComma || token == Token::kConcat)) {
        ready_ = waiting_;
    }
    waiting_.reset();
    last_ = token;
}

void ScriptTextReader::open(char bracket) {
    Frame frame{nullptr, 0, false};
    if (bracket == '(') {
        const Token last = lastToken();
        if (last == Token::kName) {
            // A call: of a display function, or of another, whose literals
            // are none.
            if (const DisplayFunction* function = findDisplayFunction(lastName_)) {
                frame = {function, 1, function->takesText(1)};
            }
        } else if (last == Token::kOpen || last == Token::kComma || last == Token::kConcat) {
            // A parenthesis that groups an operand.
            frame.text = textHere();
        }
    }
    token(Token::kOpen);
    if (deeper_ > 0 || frames_.size() == kFrameLimit) {
        ++deeper_;
    } else {
        frames_.push_back(frame);
    }
}

void ScriptTextReader::close() {
    // A literal that a parenthesis groups is an operand once what follows
    // the parenthesis ends it too: ("%d"):format(n) shows no "%d".
    const bool grouping = deeper_ == 0 && !frames_.empty() && frames_.back().function == nullptr && frames_.back().text;
    if (grouping && waiting_) {
        last_ = Token::kClose;
    } else {
        token(Token::kClose);
    }
    if (deeper_ > 0) {
        --deeper_;
    } else if (!frames_.empty()) {
        frames_.pop_back();
    }
}

void ScriptTextReader::comma() {
    token(Token::kComma);
    if (deeper_ == 0 && !frames_.empty()) {
        Frame& frame = frames_.back();
        if (frame.function != nullptr) frame.text = frame.function->takesText(++frame.argument);
    }
}

void ScriptTextReader::plain(std::size_t begin, std::size_t end) {
    std::size_t last = end;
    while (last > begin && isBlank(script_[last - 1])) --last;
    if (last == begin) return;  // blanks alone
    // What its last token is matters only to a call that follows.
    afterDot_ = last_ == Token::kDot;
    token(Token::kRun);
    run_ = script_.substr(begin, last - begin);
}

ScriptTextReader::Token ScriptTextReader::lastToken() {
    if (last_ != Token::kRun) return last_;
    // The run's last token: a name (a number's digits and letters begin
    // with a digit), or another; a name right after a dot is a member's.
    std::size_t name = run_.size();
    while (name > 0 && isNamePart(run_[name - 1])) --name;
    if (name == run_.size() || classOf(run_[name]) != kNameStart) return Token::kOther;
    std::size_t first = 0;
    while (isBlank(run_[first])) ++first;
    lastName_ = run_.substr(name);
    return first == name && afterDot_ ? Token::kMemberName : Token::kName;
}

void ScriptTextReader::literal(std::size_t begin, std::size_t end, std::string_view body, LiteralForm form,
                               std::uint32_t line) {
    const Token before = lastToken();
    const std::string_view name = lastName_;
    token(Token::kLiteral);
    // Lua calls a function with one literal without parentheses.
    const DisplayFunction* function = nullptr;
    const bool luaCall = language_ == ScriptLanguage::kLua && before == Token::kName;
    if (luaCall) {
        function = findDisplayFunction(name);
        if (function == nullptr || !function->takesText(1)) return;
    } else {
        if (!textHere() || !(before == Token::kOpen || before == Token::kComma || before == Token::kConcat)) return;
        // The call the literal stands in.
        for (auto frame = frames_.rbegin(); function == nullptr && frame != frames_.rend(); ++frame) {
            function = frame->function;
        }
    }
    const std::string_view text = shownText(body, form);
    if (text.empty() || text.starts_with(kTriggerStringPrefix)) return;
    const ScriptText found{function, script_.substr(begin, end - begin), text, line};
    // A literal in parentheses is a text once what follows it ends the
    // operand.
    if (luaCall) {
        ready_ = found;
    } else {
        waiting_ = found;
    }
}

std::string_view ScriptTextReader::shownText(std::string_view body, LiteralForm form) {
    switch (form) {
        case LiteralForm::kLuaLong:
            if (body.find('\r') != std::string_view::npos) {
                return decoded_.next(body.size(), [&](std::string& out) { decodeLuaLong(body, out); });
            }
            // Its first line break is not part of it.
            if (!body.empty() && body[0] == '\n') body.remove_prefix(1);
            return body;
        case LiteralForm::kQuoted:
            if (body.find('\\') == std::string_view::npos) return body;
            return decoded_.next(body.size(), [&](std::string& out) {
                if (language_ == ScriptLanguage::kLua) {
                    decodeLua(body, out);
                } else {
                    decodeJass(body, out);
                }
            });
    }
    return body;
}

std::size_t ScriptTextReader::skipJassString(std::size_t at, char quote) {
    // Past the closing quote; the script's end where there is none. The
    // library's searches look at a block of bytes at a time; a quote is
    // looked for again only past one that a backslash escapes, so that each
    // byte is searched once.
    std::size_t end = script_.find(quote, at);
    for (;;) {
        if (end == std::string_view::npos) return end;
        const std::size_t escape = script_.substr(0, end).find('\\', at);
        if (escape == std::string_view::npos) return end + 1;
        at = escape + 2;
        if (at > end) end = script_.find(quote, at);
    }
}

std::size_t ScriptTextReader::skipLuaString(std::size_t at, char quote) {
    // Past the closing quote; npos where a raw line break or the script's end
    // comes first (the line break is left to be read).
    for (;;) {
        while (at < script_.size() && script_[at] != quote && script_[at] != '\\' && !isLineBreak(script_[at])) ++at;
        if (at >= script_.size()) return std::string_view::npos;
        const char c = script_[at];
        if (c == quote) return at + 1;
        if (c != '\\') return std::string_view::npos;
        if (++at >= script_.size()) return std::string_view::npos;
        if (isLineBreak(script_[at])) {
            at = pastLineBreak(script_, at);
        } else if (script_[at] == 'z') {
            ++at;
            while (at < script_.size() && isLuaSpace(script_[at])) ++at;
        } else {
            ++at;
        }
    }
}

std::optional<std::size_t> ScriptTextReader::longBracketLevel(std::size_t at) const {
    std::size_t end = at + 1;
    while (end < script_.size() && script_[end] == '=') ++end;
    if (end >= script_.size() || script_[end] != '[') return std::nullopt;
    return end - at - 1;
}

std::size_t ScriptTextReader::closeLongBracket(std::size_t at, std::size_t level, bool& closed) const {
    for (std::size_t bracket = script_.find(']', at); bracket != std::string_view::npos;
         bracket = script_.find(']', at)) {
        std::size_t end = bracket + 1;
        while (end < script_.size() && end - bracket - 1 < level && script_[end] == '=') ++end;
        if (end - bracket - 1 == level && end < script_.size() && script_[end] == ']') {
            closed = true;
            return end + 1;
        }
        // The "="s read are no closing bracket's: the next one begins after
        // them.
        at = end;
    }
    closed = false;
    return script_.size();
}

std::optional<ScriptText> ScriptTextReader::next() {
    const bool lua = language_ == ScriptLanguage::kLua;
    // The position in a local of its own: the compiler keeps it in a
    // register, where a member written through `this` would be stored at
    // every byte (the script's bytes may alias anything).
    const char* const bytes = script_.data();
    const std::size_t size = script_.size();
    std::size_t at = at_;
    const std::array<ByteClass, 256>& classes = lua ? kLuaBytes : kJassBytes;
    while (!ready_ && at < size) {
        const std::size_t run = at;
        while (at < size && classes[static_cast<unsigned char>(bytes[at])] != kSpecial) ++at;
        if (at != run) plain(run, at);
        if (at == size) break;
        const char c = bytes[at];
        switch (c) {
            case '\n':
                ++line_;
                ++at;
                continue;
            case '(':
            case '[':
            case '{':
                if (c == '[' && lua) {
                    if (const std::optional<std::size_t> level = longBracketLevel(at)) {
                        const std::size_t begin = at;
                        const std::size_t bodyBegin = at + *level + 2;
                        bool closed;
                        at = closeLongBracket(bodyBegin, *level, closed);
                        const std::uint32_t line = line_;
                        countLines(begin, at);
                        if (!closed) {
                            token(Token::kOther);
                            continue;
                        }
                        literal(begin, at, script_.substr(bodyBegin, at - bodyBegin - *level - 2),
                                LiteralForm::kLuaLong, line);
                        continue;
                    }
                }
                open(c);
                ++at;
                continue;
            case ')':
            case ']':
            case '}':
                close();
                ++at;
                continue;
            case ',':
                comma();
                ++at;
                continue;
            case '"':
            case '\'': {
                const std::size_t begin = at;
                const std::uint32_t line = line_;
                const std::size_t end = lua ? skipLuaString(at + 1, c) : skipJassString(at + 1, c);
                if (end == std::string_view::npos) {
                    // Never closed: no text. A Lua string ends at its line.
                    const std::size_t stop = lua ? std::min(script_.find_first_of("\r\n", at), script_.size())
                                                 : script_.size();
                    countLines(at, stop);
                    at = stop;
                    token(Token::kOther);
                    continue;
                }
                countLines(at, end);
                at = end;
                if (c == '\'' && !lua) {
                    token(Token::kOther);  // a rawcode, a number
                    continue;
                }
                literal(begin, end, script_.substr(begin + 1, end - begin - 2), LiteralForm::kQuoted, line);
                continue;
            }
            // Each of these is special in one language only (see kJassBytes,
            // kLuaBytes).
            case '/':
                if (at + 1 < size && bytes[at + 1] == '/') {
                    at = std::min(script_.find('\n', at), script_.size());
                    continue;
                }
                break;
            case '-':
                if (at + 1 < size && bytes[at + 1] == '-') {
                    const std::size_t begin = at;
                    at += 2;
                    if (at < script_.size() && script_[at] == '[') {
                        if (const std::optional<std::size_t> level = longBracketLevel(at)) {
                            bool closed;
                            at = closeLongBracket(at + *level + 2, *level, closed);
                            countLines(begin, at);
                            continue;
                        }
                    }
                    at = std::min(script_.find('\n', at), script_.size());
                    continue;
                }
                break;
            case '+':
                token(Token::kConcat);
                ++at;
                continue;
            case '.':
                if (at + 1 < size && bytes[at + 1] == '.') {
                    if (at + 2 < size && bytes[at + 2] == '.') {
                        token(Token::kOther);  // "..."
                        at += 3;
                    } else {
                        token(Token::kConcat);
                        at += 2;
                    }
                    continue;
                }
                if (at + 1 < size && isDigit(bytes[at + 1])) break;  // a number
                token(Token::kDot);
                ++at;
                continue;
            case ':':
                if (at + 1 < size && bytes[at + 1] == ':') {
                    token(Token::kOther);  // a label's
                    at += 2;
                } else {
                    token(Token::kDot);
                    ++at;
                }
                continue;
            default:
                break;
        }
        // A "/" or "-" that is no comment: an operator; a "." that begins a
        // number, or follows one: the rest of the number.
        token(Token::kOther);
        ++at;
        while (c == '.' && at < size && (isNamePart(bytes[at]) || bytes[at] == '.')) ++at;
    }
    at_ = at;
    if (!ready_) {
        waiting_.reset();  // a call never closed shows nothing
        return std::nullopt;
    }
    const std::optional<ScriptText> found = ready_;
    ready_.reset();
    return found;
}

}  // namespace unitnames
