// A gettext PO catalog, for translation tools (Poedit, Lokalize, Weblate and
// the like): one entry per distinct pair of context ("<object>/<field>", with
// "/<set>" after it from set 1 on) and source text, the name in the map's
// default texts; names whose source text is empty are left out, there being
// nothing to translate. A record whose pair an earlier entry already has adds
// its comments to that entry: "#. TRIGSTR_<n>" for each reference (the block
// "STRING <n>" that a translation goes back to), "#: <member>" for each
// member, and the exact bytes, in base64, of an object code or a text that
// is not UTF-8 (shown with U+FFFD). With a language, an entry's translation
// is the language's own text, where its trigger strings have one (the first
// record's); a pair that gettext refuses (one begins or ends with a line feed
// and the other does not) is kept and marked fuzzy.
//
// The catalog is held until every record is in, within a bounded amount of
// memory (entries are views into the members), and written at the end with
// LF line ends, strings escaped and split after each line feed as gettext's
// own tools write them. No dates: the same map gives the same bytes.
#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "report/base64.h"
#include "report/report_output.h"
#include "report/utf8.h"
#include "report/writers.h"

namespace unitnames {

namespace {

constexpr std::uint32_t kNone = 0xFFFFFFFF;

// Entry and extra flags.
constexpr std::uint8_t kHasNumber = 1;
constexpr std::uint8_t kSourceJoined = 2;
constexpr std::uint8_t kTranslationJoined = 4;
constexpr std::uint8_t kFuzzy = 8;
constexpr std::uint8_t kKeyIsUtf8 = 16;  // object and source: their bytes are what the catalog shows

// An entry, as views into the members: what its first record says.
struct Entry {
    const char* object;
    const char* source;
    const char* translation;
    std::uint32_t sourceSize;
    std::uint32_t translationSize;
    std::uint32_t set;
    std::uint32_t hash;    // of the pair, as the catalog shows it
    std::uint32_t extras;  // the last extra of this entry, or kNone
    std::int32_t number;
    std::array<char, 4> field;
    std::uint8_t fieldSize;
    std::uint8_t objectSize;
    std::uint8_t members;  // a bit for each member that has the pair
    std::uint8_t flags;

    TriggerString sourceText() const { return {{source, sourceSize}, (flags & kSourceJoined) != 0}; }
    TriggerString translationText() const {
        return {{translation, translationSize}, (flags & kTranslationJoined) != 0};
    }
    std::string_view objectCodes() const { return {object, objectSize}; }
};

// What a later record of an entry adds to its comments: another reference,
// or other bytes shown alike (of texts that are not UTF-8).
struct Extra {
    const char* object;
    const char* source;
    std::uint32_t sourceSize;
    std::uint32_t previous;  // the entry's extra before this one, or kNone
    std::int32_t number;
    std::uint8_t objectSize;
    std::uint8_t flags;
};

// FNV-1a, over the bytes of a text as the catalog holds them: each line feed
// that joins two lines of a trigger string stands for CR LF.
std::uint32_t hashBytes(std::uint32_t hash, std::string_view bytes) {
    for (const char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    return hash;
}

std::uint32_t hashText(std::uint32_t hash, const TriggerString& text) {
    forEachLine(
        text.text, text.linesJoined, [&](std::string_view line) { hash = hashBytes(hash, line); },
        [&] { hash = hashBytes(hash, "\r\n"); });
    return hash;
}

bool isUtf8(const TriggerString& text) {
    bool valid = true;
    forEachLine(text.text, text.linesJoined, [&](std::string_view line) { valid = valid && isValidUtf8(line); }, [] {});
    return valid;
}

bool endsWithLineFeed(const TriggerString& text) {
    return !text.text.empty() && text.text.back() == '\n';
}

// A joined text begins with CR where its view begins with a line feed.
bool beginsWithLineFeed(const TriggerString& text) {
    return !text.text.empty() && text.text.front() == '\n' && !text.linesJoined;
}

// `bytes` with U+FFFD for each sequence that is not UTF-8.
std::string shownAsUtf8(std::string_view bytes) {
    std::string shown;
    for (std::size_t at = 0; at < bytes.size();) {
        std::size_t invalid = 0;
        const std::size_t length = utf8SequenceLength(bytes.substr(at), invalid);
        if (length != 0) {
            shown.append(bytes.substr(at, length));
            at += length;
        } else {
            shown.append(kReplacementCharacter);
            at += invalid;
        }
    }
    return shown;
}

// The pair as the catalog shows it, for texts that are not UTF-8: two pairs
// shown alike are one entry, or gettext would find it twice.
struct ShownKey {
    std::string object;
    std::string source;
};
ShownKey shownKey(std::string_view object, const TriggerString& source) {
    return {shownAsUtf8(object), shownAsUtf8(source.str())};
}

// Appends `bytes` as the inside of a PO string: backslash, double quote,
// line feed, CR and TAB by their escapes, other control bytes in octal, UTF-8
// as it is, U+FFFD for each invalid sequence. After a line feed that is not
// the text's last byte, the string goes on on a line of its own.
class PoStringWriter {
public:
    explicit PoStringWriter(ReportOutput& output) : output_(output) {}

    void append(std::string_view bytes) {
        std::string& out = output_.buffer();
        std::size_t plain = 0;  // where the run of bytes to copy as they are began
        for (std::size_t at = 0; at < bytes.size();) {
            if (at - plain >= ReportOutput::kSlice) {
                out.append(bytes.substr(plain, at - plain));
                plain = at;
                output_.flushIfLong();
            }
            const auto c = static_cast<unsigned char>(bytes[at]);
            if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\' && !breakPending_) {
                ++at;
                continue;
            }
            if (c >= 0x80 && !breakPending_) {
                std::size_t invalid = 0;
                const std::size_t length = utf8SequenceLength(bytes.substr(at), invalid);
                if (length != 0) {
                    at += length;
                    continue;
                }
                out.append(bytes.substr(plain, at - plain)).append(kReplacementCharacter);
                at += invalid;
                plain = at;
                continue;
            }
            out.append(bytes.substr(plain, at - plain));
            plain = at;
            if (breakPending_) {
                out.append("\"\n\"");
                breakPending_ = false;
                continue;  // the byte itself next time round
            }
            switch (c) {
                case '"': out.append("\\\""); break;
                case '\\': out.append("\\\\"); break;
                case '\n':
                    out.append("\\n");
                    breakPending_ = true;
                    break;
                case '\r': out.append("\\r"); break;
                case '\t': out.append("\\t"); break;
                default: {
                    const char octal[] = {'\\', static_cast<char>('0' + (c >> 6)), static_cast<char>('0' + ((c >> 3) & 7)),
                                          static_cast<char>('0' + (c & 7))};
                    out.append(octal, sizeof octal);
                }
            }
            plain = ++at;
        }
        out.append(bytes.substr(plain));
        output_.flushIfLong();
    }

private:
    ReportOutput& output_;
    bool breakPending_ = false;
};

// `keyword "<text>"` and a line feed: a text with a line feed before its
// last byte starts with an empty string, its lines on lines of their own.
void appendPoString(ReportOutput& output, std::string_view keyword, const TriggerString& text) {
    const std::size_t lineFeed = text.text.find('\n');
    const bool severalLines = lineFeed != std::string_view::npos && lineFeed + 1 < text.text.size();
    output.buffer().append(keyword).append(severalLines ? " \"\"\n\"" : " \"");
    PoStringWriter writer(output);
    forEachLine(text.text, text.linesJoined, [&](std::string_view line) { writer.append(line); },
                [&] { writer.append("\r\n"); });
    output.buffer().append("\"\n");
}

class PoCatalogWriter : public NameWriter {
public:
    PoCatalogWriter(std::ostream& report, ReportHeader header) : output_(report), header_(std::move(header)) {}

    bool write(const NameRecord& record) override;
    std::optional<std::string> finish() override;

private:
    std::uint32_t memberBit(std::string_view member);
    // The entry that has the record's pair, or kNone; `hash` is the pair's.
    std::uint32_t find(std::uint32_t hash, std::string_view object, std::string_view field, std::uint32_t set,
                       const TriggerString& source, bool keyIsUtf8) const;
    bool addEntry(const Entry& entry);
    bool addExtra(Entry& entry, const Extra& extra);
    bool withinMemory(std::size_t slots) const;
    void writeHeader();
    void writeEntry(const Entry& entry);

    ReportOutput output_;
    ReportHeader header_;
    std::deque<Entry> entries_;
    std::deque<Extra> extras_;
    std::vector<std::uint32_t> slots_ = std::vector<std::uint32_t>(1024, kNone);  // entry indices by hash
    std::vector<std::string_view> members_;
    bool tooLarge_ = false;
};

std::uint32_t PoCatalogWriter::memberBit(std::string_view member) {
    for (std::size_t i = 0; i < members_.size(); ++i) {
        if (members_[i] == member) return 1u << i;
    }
    // Unit data comes in two members; a bit each for up to eight.
    if (members_.size() == 8) return 0;
    members_.push_back(member);
    return 1u << (members_.size() - 1);
}

std::uint32_t PoCatalogWriter::find(std::uint32_t hash, std::string_view object, std::string_view field,
                                    std::uint32_t set, const TriggerString& source, bool keyIsUtf8) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = hash & mask; slots_[slot] != kNone; slot = (slot + 1) & mask) {
        const Entry& entry = entries_[slots_[slot]];
        if (entry.hash != hash || entry.set != set || std::string_view(entry.field.data(), entry.fieldSize) != field) {
            continue;
        }
        const TriggerString entrySource = entry.sourceText();
        if (keyIsUtf8 && (entry.flags & kKeyIsUtf8) != 0) {
            const bool sameSource = entrySource.linesJoined == source.linesJoined ? entrySource.text == source.text
                                                                                  : entrySource.str() == source.str();
            if (entry.objectCodes() == object && sameSource) return slots_[slot];
            continue;
        }
        const ShownKey shown = shownKey(object, source);
        const ShownKey entryShown = shownKey(entry.objectCodes(), entrySource);
        if (shown.object == entryShown.object && shown.source == entryShown.source) return slots_[slot];
    }
    return kNone;
}

bool PoCatalogWriter::withinMemory(std::size_t slots) const {
    const std::uint64_t bytes = std::uint64_t{entries_.size()} * sizeof(Entry) +
                                std::uint64_t{extras_.size()} * sizeof(Extra) + std::uint64_t{slots} * sizeof(std::uint32_t);
    return bytes <= kPoCatalogMemoryLimit;
}

bool PoCatalogWriter::addEntry(const Entry& entry) {
    // The slots are kept at most half full; doubled, both tables are held
    // for a moment.
    if (2 * (entries_.size() + 1) > slots_.size()) {
        if (!withinMemory(3 * slots_.size() + 2)) return false;
        std::vector<std::uint32_t> slots(2 * slots_.size(), kNone);
        const std::size_t mask = slots.size() - 1;
        for (std::uint32_t index = 0; index < entries_.size(); ++index) {
            std::size_t slot = entries_[index].hash & mask;
            while (slots[slot] != kNone) slot = (slot + 1) & mask;
            slots[slot] = index;
        }
        slots_ = std::move(slots);
    }
    if (!withinMemory(slots_.size())) return false;
    const std::size_t mask = slots_.size() - 1;
    std::size_t slot = entry.hash & mask;
    while (slots_[slot] != kNone) slot = (slot + 1) & mask;
    slots_[slot] = static_cast<std::uint32_t>(entries_.size());
    entries_.push_back(entry);
    return true;
}

bool PoCatalogWriter::addExtra(Entry& entry, const Extra& extra) {
    if (!withinMemory(slots_.size())) return false;
    extras_.push_back(extra);
    extras_.back().previous = entry.extras;
    entry.extras = static_cast<std::uint32_t>(extras_.size() - 1);
    return true;
}

bool PoCatalogWriter::write(const NameRecord& record) {
    if (tooLarge_) return false;
    // The source is the name in the default texts; the translation, the
    // language's own text.
    const bool translated = record.resolved == Resolution::kLocale;
    const TriggerString& source = translated ? record.defaultText : record.text;
    if (source.text.empty()) return true;  // nothing to translate
    const TriggerString translation = translated ? record.text : TriggerString{};

    const std::string_view field = record.field.substr(0, 4);
    const bool keyIsUtf8 = isValidUtf8(record.object) && isUtf8(source);
    std::uint32_t hash = 2166136261u;
    if (keyIsUtf8) {
        hash = hashText(hashBytes(hash, record.object), source);
    } else {
        const ShownKey shown = shownKey(record.object, source);
        hash = hashBytes(hashBytes(hash, shown.object), shown.source);
    }
    hash = hashBytes(hashBytes(hash, field), std::to_string(record.set));

    const std::uint32_t found = find(hash, record.object, field, record.set, source, keyIsUtf8);
    if (found == kNone) {
        Entry entry{};
        entry.object = record.object.data();
        entry.objectSize = static_cast<std::uint8_t>(std::min<std::size_t>(record.object.size(), 0xFF));
        entry.source = source.text.data();
        entry.sourceSize = static_cast<std::uint32_t>(source.text.size());
        entry.translation = translation.text.data();
        entry.translationSize = static_cast<std::uint32_t>(translation.text.size());
        entry.set = record.set;
        entry.hash = hash;
        entry.extras = kNone;
        entry.number = record.string.value_or(0);
        std::copy(field.begin(), field.end(), entry.field.begin());
        entry.fieldSize = static_cast<std::uint8_t>(field.size());
        entry.members = static_cast<std::uint8_t>(memberBit(record.member));
        entry.flags = static_cast<std::uint8_t>((record.string ? kHasNumber : 0) | (source.linesJoined ? kSourceJoined : 0) |
                                                (translation.linesJoined ? kTranslationJoined : 0) |
                                                (keyIsUtf8 ? kKeyIsUtf8 : 0));
        // gettext refuses a translation that does not begin and end with a
        // line feed where its source does; kept, it waits for a translator.
        if (!translation.text.empty() && (beginsWithLineFeed(source) != beginsWithLineFeed(translation) ||
                                          endsWithLineFeed(source) != endsWithLineFeed(translation))) {
            entry.flags |= kFuzzy;
        }
        tooLarge_ = !addEntry(entry);
        return !tooLarge_;
    }

    // The pair again: its comments join the entry's. A reference that the
    // entry names already, first or last, adds nothing; nor do the same
    // bytes, which differ only where they are not UTF-8.
    Entry& entry = entries_[found];
    entry.members |= static_cast<std::uint8_t>(memberBit(record.member));
    const auto named = [&](std::int32_t number) {
        if ((entry.flags & kHasNumber) != 0 && entry.number == number) return true;
        return entry.extras != kNone && (extras_[entry.extras].flags & kHasNumber) != 0 &&
               extras_[entry.extras].number == number;
    };
    const bool newNumber = record.string && !named(*record.string);
    const bool otherBytes = (entry.flags & kKeyIsUtf8) == 0 &&
                            (entry.objectCodes() != record.object || entry.sourceText().str() != source.str());
    if (!newNumber && !otherBytes) return true;
    Extra extra{};
    extra.object = record.object.data();
    extra.objectSize = static_cast<std::uint8_t>(std::min<std::size_t>(record.object.size(), 0xFF));
    extra.source = source.text.data();
    extra.sourceSize = static_cast<std::uint32_t>(source.text.size());
    extra.number = record.string.value_or(0);
    extra.flags = static_cast<std::uint8_t>((record.string ? kHasNumber : 0) | (source.linesJoined ? kSourceJoined : 0));
    tooLarge_ = !addExtra(entry, extra);
    return !tooLarge_;
}

std::optional<std::string> PoCatalogWriter::finish() {
    if (tooLarge_) {
        return "the catalog would take more than " + std::to_string(kPoCatalogMemoryLimit >> 20) +
               " MiB of memory, the most the tool holds for one";
    }
    writeHeader();
    for (const Entry& entry : entries_) {
        writeEntry(entry);
        output_.flushIfLong();
    }
    output_.flush();
    return std::nullopt;
}

void PoCatalogWriter::writeHeader() {
    // A control byte in the map's name would break the header's lines.
    std::string mapName;
    for (const char c : header_.mapName) {
        const auto byte = static_cast<unsigned char>(c);
        mapName.append(byte < 0x20 || byte == 0x7F ? kReplacementCharacter : std::string_view(&c, 1));
    }
    const std::string language =
        header_.locale.size() == 4 ? header_.locale.substr(0, 2) + "_" + header_.locale.substr(2) : std::string();
    // The fields translation tools fill in are there, empty, so that
    // gettext's checks find none missing.
    const std::string fields = "Project-Id-Version: " + mapName +
                               "\n"
                               "PO-Revision-Date: \n"
                               "Last-Translator: \n"
                               "Language-Team: \n"
                               "Language: " +
                               language +
                               "\n"
                               "MIME-Version: 1.0\n"
                               "Content-Type: text/plain; charset=UTF-8\n"
                               "Content-Transfer-Encoding: 8bit\n"
                               "X-Generator: " +
                               header_.generator + "\n";
    appendPoString(output_, "msgid", {""});
    appendPoString(output_, "msgstr", {fields});
}

void PoCatalogWriter::writeEntry(const Entry& entry) {
    std::string& out = output_.buffer();
    out.push_back('\n');

    // Its references, each once, in ascending order.
    std::vector<std::int32_t> numbers;
    if ((entry.flags & kHasNumber) != 0) numbers.push_back(entry.number);
    for (std::uint32_t at = entry.extras; at != kNone; at = extras_[at].previous) {
        if ((extras_[at].flags & kHasNumber) != 0) numbers.push_back(extras_[at].number);
    }
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    for (const std::int32_t number : numbers) out.append("#. TRIGSTR_").append(std::to_string(number)).push_back('\n');

    // The exact bytes of what the catalog can only show replaced.
    if ((entry.flags & kKeyIsUtf8) == 0 || !isUtf8(entry.translationText())) {
        std::vector<std::string> objects;
        std::vector<std::string> sources;
        const auto addBytes = [&](std::string_view object, const TriggerString& source) {
            if (!isValidUtf8(object)) objects.push_back(base64Of(object));
            if (!isUtf8(source)) sources.push_back(base64Of(source.str()));
        };
        addBytes(entry.objectCodes(), entry.sourceText());
        for (std::uint32_t at = entry.extras; at != kNone; at = extras_[at].previous) {
            const Extra& extra = extras_[at];
            addBytes({extra.object, extra.objectSize},
                     {{extra.source, extra.sourceSize}, (extra.flags & kSourceJoined) != 0});
        }
        for (std::vector<std::string>* list : {&objects, &sources}) {
            std::sort(list->begin(), list->end());
            list->erase(std::unique(list->begin(), list->end()), list->end());
        }
        for (const std::string& bytes : objects) out.append("#. object_base64: ").append(bytes).push_back('\n');
        for (const std::string& bytes : sources) out.append("#. text_base64: ").append(bytes).push_back('\n');
        if (!isUtf8(entry.translationText())) {
            out.append("#. translation_base64: ").append(base64Of(entry.translationText().str())).push_back('\n');
        }
    }

    out.append("#:");
    for (std::size_t i = 0; i < members_.size(); ++i) {
        if ((entry.members & (1u << i)) != 0) out.append(1, ' ').append(members_[i]);
    }
    out.push_back('\n');
    if ((entry.flags & kFuzzy) != 0) out.append("#, fuzzy\n");

    std::string context(entry.objectCodes());
    context.append(1, '/').append(entry.field.data(), entry.fieldSize);
    if (entry.set > 0) context.append(1, '/').append(std::to_string(entry.set));
    appendPoString(output_, "msgctxt", {context});
    appendPoString(output_, "msgid", entry.sourceText());
    appendPoString(output_, "msgstr", entry.translationText());
}

}  // namespace

std::unique_ptr<NameWriter> makePoCatalogWriter(std::ostream& report, const ReportHeader& header) {
    return std::make_unique<PoCatalogWriter>(report, header);
}

}  // namespace unitnames
