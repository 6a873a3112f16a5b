#include "catalog/translation_catalog.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "catalog/catalog_key.h"
#include "common/ascii.h"
#include "common/run_error.h"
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

// Drops, in place, every CR directly before a line feed and at the end (a
// run of them): the line ends of a table whose lines end in CR LF, as
// catalogs of earlier versions of the tool wrote them, which the map does
// not show. The bytes kept.
std::size_t dropLineEndCarriageReturns(char* bytes, std::size_t size) {
    std::size_t kept = 0;
    for (std::size_t at = 0; at < size;) {
        if (bytes[at] != '\r') {
            bytes[kept++] = bytes[at++];
            continue;
        }
        std::size_t run = at;
        while (run < size && bytes[run] == '\r') ++run;
        if (run < size && bytes[run] != '\n') {
            while (at < run) bytes[kept++] = bytes[at++];
        }
        at = run;
    }
    return kept;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// Reads the catalog a line at a time into its entries. The strings are
// unescaped where they stand: what a string's bytes become is never longer
// than they are, and the text read is never read again, so the unescaped
// bytes are written behind the place being read.
class CatalogParser {
public:
    CatalogParser(TranslationCatalog& catalog, std::size_t size, const std::string& language, std::uint64_t budget)
        : catalog_(catalog), text_(catalog.text_.data(), size), out_(catalog.text_.data()), language_(language),
          budget_(budget) {}

    void parse();
    void hold(std::uint64_t bytes);

private:
    // What is being read: which string goes on on the next line.
    enum class Part { kNone, kContext, kSource, kPlural, kTranslation };
    // Where a string of the entry stands in the text: offset and size.
    struct Span {
        std::size_t offset = 0;
        std::size_t size = 0;
    };

    [[noreturn]] void fail(std::size_t line, const std::string& why) const {
        throw RunError(catalog_.name_ + ":" + std::to_string(line), why);
    }

    void readLine(std::string_view line);
    // The keyword's string, at the start of `rest`, into the part begun.
    void beginPart(Part part, std::string_view rest);
    // A string, `"..."`, unescaped onto the strings; then nothing but blanks
    // or another string.
    void readString(std::string_view rest);
    // One string's bytes, after its opening quote, unescaped onto the
    // strings; where its closing quote stands.
    std::size_t unescapeString(std::string_view rest);
    // Checks the bytes of the part that the string begun at `stringBegins`
    // (among the bytes written) completes.
    void checkUtf8(std::size_t stringBegins);
    void put(std::string_view bytes) {
        if (!bytes.empty() && bytes.data() != out_) std::memmove(out_, bytes.data(), bytes.size());
        out_ += bytes.size();
    }
    std::size_t written() const { return static_cast<std::size_t>(out_ - catalog_.text_.data()); }
    void endPart();
    void endEntry();
    bool started() const { return hasContext_ || hasSource_; }

    TranslationCatalog& catalog_;
    std::string_view text_;
    char* out_;  // where the next unescaped byte goes
    const std::string& language_;
    std::uint64_t budget_;

    std::size_t line_ = 0;
    // The entry being read.
    bool fuzzy_ = false;
    bool hasContext_ = false;
    bool hasSource_ = false;
    bool plural_ = false;
    bool hasTranslation_ = false;
    bool partHasString_ = false;
    bool sourceCrsDropped_ = false;
    std::size_t entryLine_ = 0;
    std::size_t translationLine_ = 0;
    Span context_;
    Span source_;
    Span translation_;
    // The part being read, and where it began.
    Part part_ = Part::kNone;
    std::size_t partStart_ = 0;
    std::size_t partLine_ = 0;
    // How far its bytes are known to be UTF-8; a sequence begun before that
    // point may go on in the next string, and is checked once it has; where
    // it began, its line (a fault names the line of the string where the
    // first invalid sequence begins).
    std::size_t partValid_ = 0;
    std::size_t partValidLine_ = 0;
    bool headerSeen_ = false;
};

void CatalogParser::hold(std::uint64_t bytes) {
    catalog_.held_ += bytes;
    if (catalog_.held_ > budget_) {
        throw RunError(catalog_.name_, "too large: reading it takes more than the " + std::to_string(budget_) +
                                           " bytes of memory that the map leaves of the limit of 480 MiB for a "
                                           "map's memory");
    }
}

void CatalogParser::parse() {
    // The text, held until the catalog ends.
    hold(text_.size());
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
void CatalogParser::readLine(std::string_view line) {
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

void CatalogParser::beginPart(Part part, std::string_view rest) {
    while (!rest.empty() && isBlank(rest.front())) rest.remove_prefix(1);
    part_ = part;
    partStart_ = written();
    partLine_ = line_;
    partHasString_ = false;
    partValid_ = partStart_;
    partValidLine_ = line_;
    // Its string may begin on the next line.
    if (rest.empty()) return;
    if (!rest.starts_with('"')) fail(line_, "a keyword without its string");
    readString(rest);
}

void CatalogParser::readString(std::string_view rest) {
    // The strings of a line, one after the other.
    while (true) {
        partHasString_ = true;
        const std::size_t begins = written();
        rest.remove_prefix(1);  // the opening quote
        const std::size_t closing = unescapeString(rest);
        checkUtf8(begins);
        // Another string may follow on the line, and goes on this one.
        rest = trimBlanks(rest.substr(closing + 1));
        if (rest.starts_with('"')) continue;
        if (!rest.empty()) fail(line_, "text after a string: \"" + shown(rest.substr(0, 20)) + "\"");
        return;
    }
}

std::size_t CatalogParser::unescapeString(std::string_view rest) {
    std::size_t at = 0;
    while (true) {
        // Plain bytes in one piece.
        std::size_t special = at;
        while (special < rest.size() && rest[special] != '"' && rest[special] != '\\') ++special;
        if (special == rest.size()) fail(line_, "a string without its closing quote");
        if (rest.substr(at, special - at).find('\0') != std::string_view::npos) {
            fail(line_, "a string that holds a zero byte");
        }
        put(rest.substr(at, special - at));
        at = special;
        if (rest[at] == '"') break;
        // An escape.
        if (at + 1 == rest.size()) fail(line_, "a string without its closing quote");
        const char c = rest[at + 1];
        if (const int byte = simpleEscape(c); byte >= 0) {
            *out_++ = static_cast<char>(byte);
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
            *out_++ = static_cast<char>(value);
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
            *out_++ = static_cast<char>(value);
            at += 2 + digits;
        } else {
            fail(line_, std::string("an unknown escape: \\") + c);
        }
    }
    return at;
}

void CatalogParser::checkUtf8(std::size_t stringBegins) {
    const char* const strings = catalog_.text_.data();
    const std::size_t end = written();
    const std::size_t valid = partValid_ + validUtf8Prefix({strings + partValid_, end - partValid_});
    if (valid == end) {
        partValid_ = end;
        return;
    }
    // The line of the string where the sequence begins: this one, or the
    // one before where a sequence begun there waited for this string.
    const std::size_t line = valid >= stringBegins ? line_ : partValidLine_;
    // A sequence cut short by the string's end may go on in the next.
    const auto lead = static_cast<unsigned char>(strings[valid]);
    std::size_t invalid = 0;
    utf8SequenceLength({strings + valid, end - valid}, invalid);
    if (lead >= 0xC2 && lead <= 0xF4 && valid + invalid == end) {
        partValid_ = valid;
        partValidLine_ = line;
        return;
    }
    fail(line, "a string that is not UTF-8");
}

void CatalogParser::endPart() {
    if (part_ == Part::kNone) return;
    if (!partHasString_) fail(partLine_, "a keyword without its string");
    Span span{partStart_, written() - partStart_};
    // A sequence begun in the last string that no string finished.
    if (partValid_ != written()) fail(partValidLine_, "a string that is not UTF-8");
    const std::string_view bytes(catalog_.text_.data() + span.offset, span.size);
    if ((part_ == Part::kSource || part_ == Part::kTranslation) && bytes.find('\r') != std::string_view::npos) {
        const std::size_t kept = dropLineEndCarriageReturns(catalog_.text_.data() + span.offset, span.size);
        if (part_ == Part::kSource && kept != span.size) sourceCrsDropped_ = true;
        span.size = kept;
        out_ = catalog_.text_.data() + span.offset + span.size;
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

void CatalogParser::endEntry() {
    const std::string_view strings(catalog_.text_.data(), written());
    const std::string_view context = strings.substr(context_.offset, context_.size);
    const std::string_view source = strings.substr(source_.offset, source_.size);
    const std::string_view translation = strings.substr(translation_.offset, translation_.size);
    const TranslationCatalog::Stored stored{
        static_cast<std::uint32_t>(context_.offset), static_cast<std::uint32_t>(context_.size),
        static_cast<std::uint32_t>(source_.offset), static_cast<std::uint32_t>(source_.size),
        static_cast<std::uint32_t>(translation_.offset), static_cast<std::uint32_t>(translation_.size),
        static_cast<std::uint32_t>(entryLine_), static_cast<std::uint32_t>(translationLine_),
        static_cast<std::uint8_t>((hasContext_ ? TranslationCatalog::kHasContext : 0) |
                                  (plural_ ? TranslationCatalog::kPlural : 0) | (fuzzy_ ? TranslationCatalog::kFuzzy : 0) |
                                  (sourceCrsDropped_ ? TranslationCatalog::kSourceCrsDropped : 0))};
    const bool hasContext = hasContext_;
    fuzzy_ = hasContext_ = hasSource_ = plural_ = hasTranslation_ = sourceCrsDropped_ = false;
    context_ = source_ = translation_ = {};

    if (!hasContext && source.empty()) {
        if (headerSeen_) fail(stored.line, "a second header (an entry of msgid \"\" without msgctxt)");
        headerSeen_ = true;
        if (const auto type = headerField(translation, "Content-Type")) {
            const std::size_t at = type->find("charset=");
            if (at != std::string_view::npos) {
                const std::string_view charset = trimBlanks(type->substr(at + 8));
                if (!equalIgnoringAsciiCase(charset, "UTF-8") && !equalIgnoringAsciiCase(charset, "UTF8")) {
                    fail(stored.translationLine, "the catalog's charset is " + shown(charset) +
                                                     ", and the tool reads UTF-8: convert it with msgconv "
                                                     "--to-code=UTF-8");
                }
            }
        }
        if (const auto language = headerField(translation, "Language");
            language && !language->empty() && !language_.empty() && !languageFits(*language, language_)) {
            fail(stored.translationLine, "the catalog is in " + shown(*language) + ", not in " + language_ +
                                             ", the language asked for");
        }
        return;
    }

    // One entry of each context and source, as gettext has it: the slots
    // that find them tell.
    auto& slots = catalog_.slots_;
    auto& entries = catalog_.entries_;
    if (4 * (entries.size() + 1) > 3 * slots.size()) {
        const std::size_t size = slots.empty() ? 64 : 2 * slots.size();
        hold(size * sizeof(std::uint64_t));
        std::vector<std::uint64_t, LargeAllocator<std::uint64_t>> grown(size);
        for (const std::uint64_t slot : slots) {
            if (slot == 0) continue;
            std::size_t at = (slot >> 32) & (size - 1);
            while (grown[at] != 0) at = (at + 1) & (size - 1);
            grown[at] = slot;
        }
        catalog_.held_ -= slots.size() * sizeof(std::uint64_t);
        slots.swap(grown);
    }
    const std::uint64_t hash = catalogKeyHash(context, source);
    const auto tag = static_cast<std::uint32_t>(hash >> 32);
    const std::size_t mask = slots.size() - 1;
    std::size_t at = tag & mask;
    for (; slots[at] != 0; at = (at + 1) & mask) {
        if (static_cast<std::uint32_t>(slots[at] >> 32) != tag) continue;
        const std::size_t index = static_cast<std::uint32_t>(slots[at]) - 1;
        const TranslationCatalog::Entry other = catalog_.entry(index);
        if (other.hasContext != hasContext || other.context != context || other.source != source) continue;
        const auto has = [](const TranslationCatalog::Stored& entry, std::uint8_t flag) {
            return (entry.flags & flag) != 0;
        };
        if (!has(stored, TranslationCatalog::kSourceCrsDropped) &&
            !has(entries[index], TranslationCatalog::kSourceCrsDropped)) {
            fail(stored.line, "a second entry of the same msgctxt and msgid as the entry on line " +
                                  std::to_string(other.line));
        }
        // Two entries that only the CRs of a table's line ends told apart,
        // as catalogs of earlier versions held a text given as it is and
        // through a table: one, the first that translates it.
        const auto translates = [&](const TranslationCatalog::Stored& entry) {
            return entry.translationSize != 0 && !has(entry, TranslationCatalog::kFuzzy) &&
                   !has(entry, TranslationCatalog::kPlural);
        };
        if (!translates(entries[index]) && translates(stored)) entries[index] = stored;
        return;
    }
    if (entries.capacity() == 0) {
        // Room for as many entries as the text can hold (an entry takes at
        // least `msgid ""` and `msgstr ""`, 18 bytes), reserved at once: the
        // room they do not take is never touched, and what they take is
        // counted as they come.
        entries.reserve(text_.size() / 18 + 1);
    }
    if (entries.size() == entries.capacity()) {
        // The old room stands beside the new one while the entries move.
        const std::size_t old = entries.capacity();
        hold(old * sizeof(TranslationCatalog::Stored));
        entries.reserve(2 * old);
        catalog_.held_ -= old * sizeof(TranslationCatalog::Stored);
    }
    hold(sizeof(TranslationCatalog::Stored));
    slots[at] = std::uint64_t{tag} << 32 | (entries.size() + 1);
    entries.push_back(stored);
}

TranslationCatalog::TranslationCatalog(ByteBuffer text, std::size_t size, std::string name,
                                       const std::string& language, std::uint64_t memoryBudget)
    : name_(std::move(name)), text_(std::move(text)) {
    CatalogParser(*this, size, language, memoryBudget).parse();
}

TranslationCatalog::Entry TranslationCatalog::entry(std::size_t index) const {
    const Stored& stored = entries_[index];
    const char* const text = text_.data();
    return {{text + stored.contextAt, stored.contextSize},
            {text + stored.sourceAt, stored.sourceSize},
            {text + stored.translationAt, stored.translationSize},
            stored.line,
            stored.translationLine,
            (stored.flags & kHasContext) != 0,
            (stored.flags & kPlural) != 0,
            (stored.flags & kFuzzy) != 0};
}

std::optional<std::size_t> TranslationCatalog::find(const CatalogKey& key) const {
    if (next_ < entries_.size()) {
        const Entry expected = entry(next_);
        if (expected.hasContext && catalogKeyIs(key, expected.context, expected.source)) return next_++;
    }
    if (slots_.empty()) return std::nullopt;
    const std::uint64_t hash = catalogKeyHash(key);
    const auto tag = static_cast<std::uint32_t>(hash >> 32);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = tag & mask; slots_[at] != 0; at = (at + 1) & mask) {
        if (static_cast<std::uint32_t>(slots_[at] >> 32) != tag) continue;
        const std::size_t index = static_cast<std::uint32_t>(slots_[at]) - 1;
        const Entry found = entry(index);
        if (found.hasContext && catalogKeyIs(key, found.context, found.source)) {
            next_ = index + 1;
            return index;
        }
    }
    return std::nullopt;
}

}  // namespace unitnames
