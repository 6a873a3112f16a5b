#include "catalog/translation_catalog.h"

#include <algorithm>
#include <cstring>

#include "common/ascii.h"
#include "common/run_error.h"
#include "report/catalog_key.h"
#include "report/utf8.h"

namespace unitnames {

namespace {

using namespace std::string_view_literals;

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\f' || c == '\v';
}

std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && (isBlank(text.back()) || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

// The value of a header field ("Language: de_DE\n"); nothing where the header
// has no such field.
std::optional<std::string_view> headerField(std::string_view header, std::string_view field) {
    while (!header.empty()) {
        const std::size_t end = std::min(header.find('\n'), header.size());
        const std::string_view line = header.substr(0, end);
        header.remove_prefix(std::min(end + 1, header.size()));
        const std::size_t colon = line.find(':');
        if (colon != std::string_view::npos && equalIgnoringAsciiCase(trimBlanks(line.substr(0, colon)), field)) {
            return trimBlanks(line.substr(colon + 1));
        }
    }
    return std::nullopt;
}

// Whether a catalog's Language ("de_DE", "de-DE", "de", "de_DE.UTF-8",
// "de_DE@euro") is the language of the code ("deDE"), or only its language.
bool languageFits(std::string_view language, const std::string& code) {
    language = language.substr(0, std::min(language.find_first_of(".@"), language.size()));
    const std::size_t separator = std::min(language.find_first_of("_-"), language.size());
    const std::string_view ownLanguage = language.substr(0, separator);
    const std::string_view country = separator < language.size() ? language.substr(separator + 1) : ""sv;
    return equalIgnoringAsciiCase(ownLanguage, std::string_view(code).substr(0, 2)) &&
           (country.empty() || equalIgnoringAsciiCase(country, std::string_view(code).substr(2, 2)));
}

// The escape after a backslash, one of C's: its byte, or -1 where it needs
// more (octal and hexadecimal) or is none.
int simpleEscape(char c) {
    switch (c) {
        case 'n': return '\n';
        case 't': return '\t';
        case 'r': return '\r';
        case 'a': return '\a';
        case 'b': return '\b';
        case 'f': return '\f';
        case 'v': return '\v';
        case '\\': return '\\';
        case '"': return '"';
        case '\'': return '\'';
        case '?': return '?';
        default: return -1;
    }
}

// Catalog bytes as a message shows them: control bytes and what is not
// UTF-8 as U+FFFD.
std::string shown(std::string_view bytes) {
    std::string text;
    for (std::size_t at = 0; at < bytes.size();) {
        const auto c = static_cast<unsigned char>(bytes[at]);
        std::size_t length = c < 0x20 || c == 0x7F ? 0 : 1;
        std::size_t invalid = 1;
        if (c >= 0x80) length = utf8SequenceLength(bytes.substr(at), invalid);
        if (length == 0) {
            text += kReplacementCharacter;
            at += std::max<std::size_t>(invalid, 1);
        } else {
            text.append(bytes.substr(at, length));
            at += length;
        }
    }
    return text;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads the catalog a line at a time into its entries.
class Parser {
public:
    Parser(std::string_view text, const std::string& name, const std::string& language, std::uint64_t budget,
           std::string& strings, std::vector<TranslationCatalog::Entry>& entries, std::uint64_t& held)
        : text_(text), name_(name), language_(language), budget_(budget), strings_(strings), entries_(entries),
          held_(held) {}

    void parse();
    void hold(std::uint64_t bytes);

private:
    // Where a string of the entry stands in the strings: offset and size.
    struct Span {
        std::size_t offset = 0;
        std::size_t size = 0;
    };
    // What is being read: which string goes on on the next line.
    enum class Part { kNone, kContext, kSource, kPlural, kTranslation };

    [[noreturn]] void fail(std::size_t line, const std::string& why) const {
        throw RunError(name_ + ":" + std::to_string(line), why);
    }

    void readLine(std::string_view line);
    // The keyword's string, at the start of `rest`, into the part begun.
    void beginPart(Part part, std::string_view rest);
    // A string, `"..."`, unescaped onto the strings; then nothing but blanks.
    void readString(std::string_view rest);
    void endPart();
    void endEntry();
    bool started() const { return hasContext_ || hasSource_; }

    std::string_view text_;
    const std::string& name_;
    const std::string& language_;
    std::uint64_t budget_;
    std::string& strings_;
    std::vector<TranslationCatalog::Entry>& entries_;
    std::uint64_t& held_;

    std::size_t line_ = 0;
    // The entry being read.
    bool fuzzy_ = false;
    bool hasContext_ = false;
    bool hasSource_ = false;
    bool plural_ = false;
    bool hasTranslation_ = false;
    bool partHasString_ = false;
    std::size_t entryLine_ = 0;
    std::size_t translationLine_ = 0;
    Span context_;
    Span source_;
    Span translation_;
    // The part being read, and where it began.
    Part part_ = Part::kNone;
    std::size_t partStart_ = 0;
    std::size_t partLine_ = 0;
    bool headerSeen_ = false;
    // The entries read so far, by their key, to find one that comes twice.
    std::vector<std::uint64_t> slots_;
};

void Parser::hold(std::uint64_t bytes) {
    held_ += bytes;
    if (held_ > budget_) {
        throw RunError(name_, "too large: reading it takes more than the " + std::to_string(budget_) +
                                  " bytes of memory that the map leaves of the limit of 480 MiB for a map's memory");
    }
}

void Parser::parse() {
    // The strings are never longer than the text they are read from: room
    // for them once, so that the entries' views stay.
    hold(text_.size());
    strings_.reserve(text_.size());
    std::string_view rest = text_;
    if (rest.starts_with(kUtf8ByteOrderMark)) rest.remove_prefix(kUtf8ByteOrderMark.size());
    while (!rest.empty()) {
        const std::size_t end = std::min(rest.find('\n'), rest.size());
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(std::min(end + 1, rest.size()));
        if (line.ends_with('\r')) line.remove_suffix(1);
        ++line_;
        readLine(line);
    }
    ++line_;
    endPart();
    if (started()) {
        if (!hasTranslation_) fail(entryLine_, "the entry has no msgstr");
        endEntry();
    }
}

void Parser::readLine(std::string_view line) {
    while (!line.empty() && isBlank(line.front())) line.remove_prefix(1);
    if (line.empty()) return;
    if (line.front() == '"') {
        if (part_ == Part::kNone) fail(line_, "a string outside an entry");
        readString(line);
        return;
    }
    endPart();
    // An entry ends where the next begins: at a comment or a keyword that
    // begins one, once it has its msgstr.
    const bool begins = line.front() == '#' || line.starts_with("msgctxt") ||
                        (line.starts_with("msgid") && !line.starts_with("msgid_plural"));
    if (begins && hasTranslation_) endEntry();
    if (line.front() == '#') {
        if (started()) fail(line_, "a comment inside an entry, before its msgstr");
        // The flags of the entry that follows; obsolete entries and the
        // other comments are read past, and flags before an obsolete entry
        // are its own.
        if (line.starts_with("#~")) {
            fuzzy_ = false;
        } else if (line.starts_with("#,")) {
            std::string_view flags = line.substr(2);
            while (!flags.empty()) {
                const std::size_t comma = std::min(flags.find(','), flags.size());
                if (trimBlanks(flags.substr(0, comma)) == "fuzzy") fuzzy_ = true;
                flags.remove_prefix(std::min(comma + 1, flags.size()));
            }
        }
        return;
    }
    // The keyword, up to a blank or a string.
    std::size_t end = 0;
    while (end < line.size() && !isBlank(line[end]) && line[end] != '"') ++end;
    const std::string_view keyword = line.substr(0, end);
    const std::string_view rest = line.substr(end);
    if (keyword == "msgctxt") {
        if (started()) fail(line_, "msgctxt after the entry's msgid or a second msgctxt");
        hasContext_ = true;
        entryLine_ = line_;
        beginPart(Part::kContext, rest);
    } else if (keyword == "msgid") {
        if (hasSource_) fail(line_, "a second msgid before the entry's msgstr");
        if (!hasContext_) entryLine_ = line_;
        hasSource_ = true;
        beginPart(Part::kSource, rest);
    } else if (keyword == "msgid_plural") {
        if (!hasSource_ || plural_ || hasTranslation_) fail(line_, "msgid_plural out of place: it follows an msgid");
        plural_ = true;
        beginPart(Part::kPlural, rest);
    } else if (keyword == "msgstr") {
        if (!hasSource_ || plural_ || hasTranslation_) {
            fail(line_, plural_ ? "msgstr in a plural entry, which has msgstr[0], msgstr[1] and so on"
                                : "msgstr out of place: it follows an msgid");
        }
        hasTranslation_ = true;
        translationLine_ = line_;
        beginPart(Part::kTranslation, rest);
    } else if (keyword.starts_with("msgstr[") && keyword.size() > 8 && keyword.back() == ']' &&
               std::all_of(keyword.begin() + 7, keyword.end() - 1, [](char c) { return c >= '0' && c <= '9'; })) {
        if (!plural_) fail(line_, std::string(keyword) + " out of place: it follows an msgid_plural");
        if (!hasTranslation_) translationLine_ = line_;
        hasTranslation_ = true;
        beginPart(Part::kTranslation, rest);
    } else {
        fail(line_, "text outside a string, where a keyword or a comment should begin: \"" +
                        shown(keyword.substr(0, 20)) + "\"");
    }
}

void Parser::beginPart(Part part, std::string_view rest) {
    while (!rest.empty() && isBlank(rest.front())) rest.remove_prefix(1);
    part_ = part;
    partStart_ = strings_.size();
    partLine_ = line_;
    partHasString_ = false;
    // Its string may begin on the next line.
    if (rest.empty()) return;
    if (!rest.starts_with('"')) fail(line_, "a keyword without its string");
    readString(rest);
}

void Parser::readString(std::string_view rest) {
    partHasString_ = true;
    rest.remove_prefix(1);  // the opening quote
    std::size_t at = 0;
    while (true) {
        // Plain bytes in one piece.
        const std::size_t special = rest.find_first_of("\"\\", at);
        if (special == std::string_view::npos) fail(line_, "a string without its closing quote");
        if (rest.substr(at, special - at).find('\0') != std::string_view::npos) {
            fail(line_, "a string that holds a zero byte");
        }
        strings_.append(rest.substr(at, special - at));
        at = special;
        if (rest[at] == '"') break;
        // An escape.
        if (at + 1 == rest.size()) fail(line_, "a string without its closing quote");
        const char c = rest[at + 1];
        if (const int byte = simpleEscape(c); byte >= 0) {
            strings_.push_back(static_cast<char>(byte));
            at += 2;
        } else if (c >= '0' && c <= '7') {
            int value = 0;
            std::size_t digits = 0;
            for (; digits < 3 && at + 1 + digits < rest.size() && rest[at + 1 + digits] >= '0' &&
                   rest[at + 1 + digits] <= '7';
                 ++digits) {
                value = value * 8 + (rest[at + 1 + digits] - '0');
            }
            if (value > 0xFF) fail(line_, "an octal escape past 377");
            if (value == 0) fail(line_, "a string that holds a zero byte (\\0)");
            strings_.push_back(static_cast<char>(value));
            at += 1 + digits;
        } else if (c == 'x') {
            int value = 0;
            std::size_t digits = 0;
            for (; at + 2 + digits < rest.size() && hexDigit(rest[at + 2 + digits]) >= 0; ++digits) {
                value = value * 16 + hexDigit(rest[at + 2 + digits]);
                if (value > 0xFF) fail(line_, "a hexadecimal escape past ff");
            }
            if (digits == 0) fail(line_, "\\x without hexadecimal digits");
            if (value == 0) fail(line_, "a string that holds a zero byte (\\x0)");
            strings_.push_back(static_cast<char>(value));
            at += 2 + digits;
        } else {
            fail(line_, std::string("an unknown escape: \\") + c);
        }
    }
    // Another string may follow on the line, and goes on this one.
    const std::string_view after = trimBlanks(rest.substr(at + 1));
    if (after.starts_with('"')) {
        readString(after);
        return;
    }
    if (!after.empty()) fail(line_, "text after a string: \"" + shown(after.substr(0, 20)) + "\"");
}

void Parser::endPart() {
    if (part_ == Part::kNone) return;
    if (!partHasString_) fail(partLine_, "a keyword without its string");
    const Span span{partStart_, strings_.size() - partStart_};
    if (!isValidUtf8(std::string_view(strings_).substr(span.offset, span.size))) {
        fail(partLine_, "a string that is not UTF-8");
    }
    switch (part_) {
        case Part::kContext: context_ = span; break;
        case Part::kSource: source_ = span; break;
        case Part::kTranslation:
            // Of a plural entry's translations, the first that says anything.
            if (translation_.size == 0) translation_ = span;
            break;
        case Part::kPlural:
        case Part::kNone: break;
    }
    part_ = Part::kNone;
}

void Parser::endEntry() {
    const std::string_view strings = strings_;
    TranslationCatalog::Entry entry;
    entry.context = strings.substr(context_.offset, context_.size);
    entry.source = strings.substr(source_.offset, source_.size);
    entry.translation = strings.substr(translation_.offset, translation_.size);
    entry.line = entryLine_;
    entry.translationLine = translationLine_;
    entry.hasContext = hasContext_;
    entry.plural = plural_;
    entry.fuzzy = fuzzy_;
    fuzzy_ = hasContext_ = hasSource_ = plural_ = hasTranslation_ = false;
    context_ = source_ = translation_ = {};

    const bool header = !entry.hasContext && entry.source.empty();
    if (header) {
        if (headerSeen_) fail(entry.line, "a second header (an entry of msgid \"\" without msgctxt)");
        headerSeen_ = true;
        if (const auto type = headerField(entry.translation, "Content-Type")) {
            const std::size_t at = type->find("charset=");
            if (at != std::string_view::npos) {
                const std::string_view charset = trimBlanks(type->substr(at + 8));
                if (!equalIgnoringAsciiCase(charset, "UTF-8") && !equalIgnoringAsciiCase(charset, "UTF8")) {
                    fail(entry.translationLine, "the catalog's charset is " + std::string(charset) +
                                                    ", and the tool reads UTF-8: convert it with msgconv "
                                                    "--to-code=UTF-8");
                }
            }
        }
        if (const auto language = headerField(entry.translation, "Language");
            language && !language->empty() && !language_.empty() && !languageFits(*language, language_)) {
            fail(entry.translationLine, "the catalog is in " + std::string(*language) + ", not in " + language_ +
                                            ", the language asked for");
        }
        return;
    }

    // One entry of each context and source, as gettext has it.
    if (4 * (entries_.size() + 1) > 3 * slots_.size()) {
        const std::size_t size = slots_.empty() ? 64 : 2 * slots_.size();
        hold(size * sizeof(std::uint64_t));
        std::vector<std::uint64_t> slots(size);
        for (const std::uint64_t slot : slots_) {
            if (slot == 0) continue;
            std::size_t at = (slot >> 32) & (size - 1);
            while (slots[at] != 0) at = (at + 1) & (size - 1);
            slots[at] = slot;
        }
        held_ -= slots_.size() * sizeof(std::uint64_t);
        slots_.swap(slots);
    }
    const std::uint64_t hash = catalogKeyHash(entry.context, entry.source);
    const auto tag = static_cast<std::uint32_t>(hash >> 32);
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = tag & mask;
    for (; slots_[at] != 0; at = (at + 1) & mask) {
        if (static_cast<std::uint32_t>(slots_[at] >> 32) != tag) continue;
        const TranslationCatalog::Entry& other = entries_[static_cast<std::uint32_t>(slots_[at]) - 1];
        if (other.hasContext == entry.hasContext && other.context == entry.context && other.source == entry.source) {
            fail(entry.line, "a second entry of the same msgctxt and msgid as the entry on line " +
                                 std::to_string(other.line));
        }
    }
    if (entries_.size() == entries_.capacity()) {
        const std::size_t capacity = std::max<std::size_t>(64, 2 * entries_.capacity());
        hold((capacity - entries_.capacity()) * sizeof(TranslationCatalog::Entry));
        entries_.reserve(capacity);
    }
    slots_[at] = std::uint64_t{tag} << 32 | (entries_.size() + 1);
    entries_.push_back(entry);
}

}  // namespace

TranslationCatalog::TranslationCatalog(std::string_view text, std::string name, const std::string& language,
                                       std::uint64_t memoryBudget, std::uint64_t heldBesides)
    : name_(std::move(name)) {
    held_ = heldBesides;
    Parser parser(text, name_, language, memoryBudget, strings_, entries_, held_);
    parser.parse();
    // Only entries with a context can be names.
    std::size_t size = 64;
    while (size < 2 * entries_.size()) size *= 2;
    parser.hold(size * sizeof(std::uint64_t));
    index(size);
    held_ -= heldBesides;
}

void TranslationCatalog::index(std::size_t size) {
    slots_.assign(size, 0);
    for (std::size_t index = 0; index < entries_.size(); ++index) {
        const Entry& entry = entries_[index];
        if (!entry.hasContext) continue;
        const std::uint64_t hash = catalogKeyHash(entry.context, entry.source);
        std::size_t at = (hash >> 32) & (size - 1);
        while (slots_[at] != 0) at = (at + 1) & (size - 1);
        slots_[at] = (hash >> 32) << 32 | (index + 1);
    }
}

const TranslationCatalog::Entry* TranslationCatalog::find(const CatalogKey& key) const {
    const std::uint64_t hash = catalogKeyHash(key);
    const auto tag = static_cast<std::uint32_t>(hash >> 32);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = tag & mask; slots_[at] != 0; at = (at + 1) & mask) {
        if (static_cast<std::uint32_t>(slots_[at] >> 32) != tag) continue;
        const Entry& entry = entries_[static_cast<std::uint32_t>(slots_[at]) - 1];
        if (catalogKeyIs(key, entry.context, entry.source)) return &entry;
    }
    return nullptr;
}

}  // namespace unitnames
