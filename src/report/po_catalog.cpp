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
// The catalog is written as the records come, as the other formats are,
// while the walk notes the hash of each pair. Should a pair have come again,
// which real maps seldom have, what was written is taken back: a second walk
// gathers the comments of those pairs' records, and a third writes the
// entries. A report that nobody may see written twice (standard output, a
// device) is written in the last walk only. Strings are escaped and split after each line feed
// as gettext's own tools write them, lines end in LF, and there are no
// dates: the same map gives the same bytes.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/large_allocation.h"
#include "report/base64.h"
#include "report/report_output.h"
#include "report/utf8.h"
#include "report/writers.h"

namespace unitnames {

namespace {

using namespace std::string_view_literals;

// A joined text begins with CR where its view begins with a line feed; it
// ends as its view does (CR LF, where its last line is empty).
bool beginsWithLineFeed(const TriggerString& text) {
    return !text.text.empty() && text.text.front() == '\n' && !text.linesJoined;
}
bool endsWithLineFeed(const TriggerString& text) {
    return !text.text.empty() && text.text.back() == '\n';
}

bool isUtf8(const TriggerString& text) {
    bool valid = true;
    forEachLine(text.text, text.linesJoined, [&](std::string_view line) { valid = valid && isValidUtf8(line); }, [] {});
    return valid;
}

// `bytes` with U+FFFD for each sequence that is not UTF-8: as the catalog
// shows them.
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

// Appends `bytes` as the inside of a PO string: backslash, double quote,
// line feed, CR and TAB by their escapes, other control bytes in octal, UTF-8
// as it is, U+FFFD for each invalid sequence. After a line feed that is not
// the text's last byte, the string goes on on a line of its own. A long text
// goes on in slices.
class PoStringWriter {
public:
    explicit PoStringWriter(ReportOutput& output) : output_(output) {}

    void append(std::string_view bytes) {
        std::string& out = output_.buffer();
        const char* at = bytes.data();
        const char* const end = at + bytes.size();
        if (breakPending_ && at != end) {
            out.append("\"\n\""sv);
            breakPending_ = false;
        }
        const char* run = at;  // where the bytes to copy as they are begin
        while (true) {
            // Runs of plain bytes, a slice at most before they are handed on.
            const char* const limit = end - run > static_cast<std::ptrdiff_t>(ReportOutput::kSlice)
                                          ? run + ReportOutput::kSlice
                                          : end;
            while (limit - at >= 8 && allPlain(at)) at += 8;
            while (at != limit && isPlain(*at)) ++at;
            if (at == end) break;
            if (at == limit) {
                out.append(run, static_cast<std::size_t>(at - run));
                run = at;
                output_.flushIfLong();
                continue;
            }
            const auto c = static_cast<unsigned char>(*at);
            if (c >= 0x80) {
                std::size_t invalid = 0;
                const std::size_t length = utf8SequenceLength({at, static_cast<std::size_t>(end - at)}, invalid);
                if (length != 0) {
                    at += length;
                    continue;
                }
                out.append(run, static_cast<std::size_t>(at - run)).append(kReplacementCharacter);
                at += invalid;
                run = at;
                output_.flushIfLong();
                continue;
            }
            out.append(run, static_cast<std::size_t>(at - run));
            ++at;
            run = at;
            switch (c) {
                case '"': out.append("\\\""sv); break;
                case '\\': out.append("\\\\"sv); break;
                case '\n':
                    out.append("\\n"sv);
                    // The string goes on on a line of its own, if it goes on.
                    if (at != end) {
                        out.append("\"\n\""sv);
                    } else {
                        breakPending_ = true;
                    }
                    break;
                case '\r': out.append("\\r"sv); break;
                case '\t': out.append("\\t"sv); break;
                default: {
                    const char octal[] = {'\\', static_cast<char>('0' + (c >> 6)), static_cast<char>('0' + ((c >> 3) & 7)),
                                          static_cast<char>('0' + (c & 7))};
                    out.append(octal, sizeof octal);
                }
            }
            output_.flushIfLong();
        }
        out.append(run, static_cast<std::size_t>(end - run));
    }

private:
    static bool isPlain(char byte) {
        const auto c = static_cast<unsigned char>(byte);
        return c >= 0x20 && c < 0x7F && c != '"' && c != '\\';
    }

    // Whether none of eight bytes needs a second look: none is a control
    // byte, outside ASCII, a double quote or a backslash.
    static bool allPlain(const char* bytes) {
        constexpr std::uint64_t kOnes = 0x0101010101010101u;
        constexpr std::uint64_t kHighBits = 0x8080808080808080u;
        std::uint64_t word;
        std::memcpy(&word, bytes, 8);
        const auto hasZero = [](std::uint64_t v) { return (v - kOnes) & ~v & kHighBits; };
        const std::uint64_t below = (word - 0x20 * kOnes) & ~word & kHighBits;  // a byte under 0x20
        return (below | (word & kHighBits) | hasZero(word ^ (0x7F * kOnes)) | hasZero(word ^ ('"' * kOnes)) |
                hasZero(word ^ ('\\' * kOnes))) == 0;
    }

    ReportOutput& output_;
    bool breakPending_ = false;
};

// Where the first line feed of `bytes` stands; their size when none does.
// Most texts are a name of a few words, for which a search of the library's
// costs more than the name: eight bytes at a time.
std::size_t findLineFeed(std::string_view bytes) {
    if (bytes.size() >= 256) return std::min(bytes.find('\n'), bytes.size());
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    std::size_t at = 0;
    for (; at + 8 <= bytes.size(); at += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + at, 8);
        word ^= '\n' * kOnes;
        const std::uint64_t zero = (word - kOnes) & ~word & 0x8080808080808080u;
        if (zero != 0) return at + static_cast<std::size_t>(std::countr_zero(zero)) / 8;
    }
    for (; at < bytes.size() && bytes[at] != '\n'; ++at) {
    }
    return at;
}

// `keyword "<text>"` and a line feed: a text with a line feed before its
// last byte starts with an empty string, its lines on lines of their own.
void appendPoString(ReportOutput& output, std::string_view keyword, const TriggerString& text) {
    const std::size_t lineFeed = findLineFeed(text.text);
    const bool severalLines = lineFeed + 1 < text.text.size();
    output.buffer().append(keyword).append(severalLines ? " \"\"\n\""sv : " \""sv);
    PoStringWriter writer(output);
    forEachLine(text.text, text.linesJoined, [&](std::string_view line) { writer.append(line); },
                [&] { writer.append("\r\n"sv); });
    output.buffer().append("\"\n"sv);
}

// A pair's context and source text, and whether their bytes are UTF-8 (what
// is not is shown replaced: two pairs shown alike are one, or gettext would
// find the same message twice).
struct Pair {
    std::string_view object;
    std::string_view field;
    std::uint32_t set;
    TriggerString source;
    bool objectIsUtf8;
    bool sourceIsUtf8;
};

// A hash of bytes fed in pieces, eight at a time.
class PairHasher {
public:
    void add(std::string_view bytes) {
        std::size_t at = 0;
        // Fill the word begun by the piece before.
        for (; at < bytes.size() && count_ != 0; ++at) addByte(bytes[at]);
        for (; at + 8 <= bytes.size(); at += 8) {
            std::memcpy(&word_, bytes.data() + at, 8);
            mixWord();
        }
        for (; at < bytes.size(); ++at) addByte(bytes[at]);
    }
    void addSeparator() {
        mixWord();
        hash_ = (hash_ ^ ++pieces_) * 0x94D049BB133111EBu;
    }
    // Never 0, which marks an empty slot.
    std::uint64_t value() {
        addSeparator();
        hash_ ^= hash_ >> 29;
        return hash_ | 1u;
    }

private:
    void addByte(char c) {
        word_ |= std::uint64_t{static_cast<unsigned char>(c)} << (8 * count_);
        if (++count_ == 8) mixWord();
    }
    void mixWord() {
        hash_ = (hash_ ^ word_) * 0xBF58476D1CE4E5B9u;
        hash_ ^= hash_ >> 31;
        word_ = 0;
        count_ = 0;
    }

    std::uint64_t hash_ = 0x9E3779B97F4A7C15u;
    std::uint64_t word_ = 0;
    unsigned count_ = 0;
    std::uint64_t pieces_ = 0;
};

// The hash of a pair as the catalog shows it: of its bytes as they are
// where they are UTF-8, and a block's lines joined by CR LF.
std::uint64_t pairHash(const Pair& pair) {
    PairHasher hasher;
    if (pair.objectIsUtf8) {
        hasher.add(pair.object);
    } else {
        hasher.add(shownAsUtf8(pair.object));
    }
    hasher.addSeparator();
    hasher.add(pair.field);
    hasher.addSeparator();
    hasher.add(std::string_view(reinterpret_cast<const char*>(&pair.set), sizeof pair.set));
    hasher.addSeparator();
    if (pair.sourceIsUtf8) {
        forEachLine(pair.source.text, pair.source.linesJoined, [&](std::string_view line) { hasher.add(line); },
                    [&] { hasher.add("\r\n"); });
    } else {
        hasher.add(shownAsUtf8(pair.source.str()));
    }
    return hasher.value();
}

// A pair, whole, as the catalog shows it.
std::string pairKey(const Pair& pair) {
    std::string key = shownAsUtf8(pair.object);
    key.append(1, '\0').append(pair.field).append(1, '\0').append(std::to_string(pair.set)).append(1, '\0');
    return key.append(shownAsUtf8(pair.source.str()));
}

// What the records of a pair that comes more than once say together.
struct Repeated {
    std::vector<std::int32_t> numbers;
    std::uint32_t members = 0;
    std::vector<std::string> objectBytes;  // in base64: those shown replaced
    std::vector<std::string> sourceBytes;
    bool written = false;
};

class PoCatalogWriter : public NameWriter {
public:
    PoCatalogWriter(std::ostream& report, ReportContext context) : output_(report), context_(std::move(context)) {
        // Where what was written can be taken back, the entries are written
        // in the first walk, on the hope that no pair comes twice.
        if (context_.rewind) {
            walk_ = Walk::kWriteHopingForNoRepeats;
            writeHeader();
        }
    }

    bool write(const NameRecord& record) override;
    bool walkAgain() override;
    std::optional<std::string> finish() override;

private:
    enum class Walk { kWriteHopingForNoRepeats, kFindRepeatedPairs, kGatherRepeatedPairs, kWrite };

    std::uint32_t memberBit(std::string_view member);
    // Notes the pair of `hash`; false when its memory would pass the limit.
    bool notePair(std::uint64_t hash);
    // Of the pairs noted, keeps the hashes that came more than once.
    bool findRepeats();
    bool repeatedPair(std::uint64_t hash) const {
        return std::binary_search(repeatedHashes_.begin(), repeatedHashes_.end(), hash);
    }
    bool gather(const NameRecord& record, const Pair& pair);
    bool writeEntry(const NameRecord& record, const Pair& pair, const TriggerString& translation,
                    const Repeated* repeated);
    void writeHeader();
    bool within(std::uint64_t bytes) const { return bytes <= kPoCatalogMemoryLimit; }

    ReportOutput output_;
    ReportContext context_;
    Walk walk_ = Walk::kFindRepeatedPairs;
    // The hash of each pair the first walk saw, in the order they came.
    std::vector<std::uint64_t, LargeAllocator<std::uint64_t>> hashes_;
    // The hashes that came more than once (of pairs that did, or of pairs
    // that share one), sorted after the first walk.
    std::vector<std::uint64_t> repeatedHashes_;
    std::unordered_map<std::string, Repeated> repeatedPairs_;
    std::uint64_t repeatedBytes_ = 0;  // what they hold, roughly
    std::vector<std::string_view> members_;
    std::string contextText_;  // the entry's, reused
    bool tooLarge_ = false;
    bool stopped_ = false;  // the report could take no more
};

std::uint32_t PoCatalogWriter::memberBit(std::string_view member) {
    // The records of a member come together, each naming it alike.
    if (!members_.empty() && members_.back().data() == member.data() && members_.back().size() == member.size()) {
        return members_.size() <= 32 ? 1u << (members_.size() - 1) : 0;
    }
    for (std::size_t i = 0; i < members_.size(); ++i) {
        if (members_[i] == member) return 1u << i;
    }
    members_.push_back(member);
    return members_.size() <= 32 ? 1u << (members_.size() - 1) : 0;
}

bool PoCatalogWriter::notePair(std::uint64_t hash) {
    // The array is reserved at its most at once, so that it never grows by
    // copying: pages it does not use are never touched. Sorting its hashes
    // takes as much again.
    if (hashes_.capacity() == 0) hashes_.reserve(kPoCatalogMemoryLimit / (2 * sizeof(std::uint64_t)));
    if (hashes_.size() == hashes_.capacity()) return false;
    hashes_.push_back(hash);
    return true;
}

bool PoCatalogWriter::findRepeats() {
    // Sorted by their high halves, 16 bits at a time from the lowest, equal
    // hashes stand among those of the same high half: few, where the hashes
    // are 64 bits.
    std::vector<std::uint64_t, LargeAllocator<std::uint64_t>> sorted(hashes_.size());
    std::vector<std::uint32_t> counts(std::size_t{1} << 16);
    for (const int shift : {32, 48}) {
        std::fill(counts.begin(), counts.end(), 0);
        for (const std::uint64_t hash : hashes_) ++counts[(hash >> shift) & 0xFFFF];
        std::uint32_t at = 0;
        for (std::uint32_t& count : counts) at += std::exchange(count, at);
        for (const std::uint64_t hash : hashes_) sorted[counts[(hash >> shift) & 0xFFFF]++] = hash;
        hashes_.swap(sorted);
    }
    for (std::size_t first = 0, end = 0; first < hashes_.size(); first = end) {
        for (end = first + 1; end < hashes_.size() && hashes_[end] >> 32 == hashes_[first] >> 32; ++end) {
        }
        if (end - first == 1) continue;
        std::sort(hashes_.begin() + static_cast<std::ptrdiff_t>(first), hashes_.begin() + static_cast<std::ptrdiff_t>(end));
        for (std::size_t at = first + 1; at < end; ++at) {
            if (hashes_[at] == hashes_[at - 1] && (repeatedHashes_.empty() || repeatedHashes_.back() != hashes_[at])) {
                repeatedHashes_.push_back(hashes_[at]);
            }
        }
    }
    std::sort(repeatedHashes_.begin(), repeatedHashes_.end());
    repeatedHashes_.erase(std::unique(repeatedHashes_.begin(), repeatedHashes_.end()), repeatedHashes_.end());
    hashes_ = {};
    return !repeatedHashes_.empty();
}

bool PoCatalogWriter::gather(const NameRecord& record, const Pair& repeatedPair) {
    const auto [at, added] = repeatedPairs_.try_emplace(pairKey(repeatedPair));
    Repeated& pair = at->second;
    if (added) repeatedBytes_ += at->first.size() + sizeof(Repeated) + 64;
    pair.members |= memberBit(record.member);
    if (record.string && std::find(pair.numbers.begin(), pair.numbers.end(), *record.string) == pair.numbers.end()) {
        pair.numbers.push_back(*record.string);
        repeatedBytes_ += sizeof(std::int32_t);
    }
    // The exact bytes of what the catalog shows replaced, each once.
    const auto keep = [&](std::vector<std::string>& list, const std::string& bytes) {
        std::string encoded = base64Of(bytes);
        if (std::find(list.begin(), list.end(), encoded) != list.end()) return;
        repeatedBytes_ += encoded.size() + sizeof(std::string);
        list.push_back(std::move(encoded));
    };
    if (!repeatedPair.objectIsUtf8) keep(pair.objectBytes, std::string(repeatedPair.object));
    if (!repeatedPair.sourceIsUtf8) keep(pair.sourceBytes, repeatedPair.source.str());
    return within(repeatedBytes_ + repeatedHashes_.size() * sizeof(std::uint64_t));
}

bool PoCatalogWriter::write(const NameRecord& record) {
    if (tooLarge_ || stopped_) return false;
    // The source is the name in the default texts; the translation, the
    // language's own text.
    const bool translated = record.resolved == Resolution::kLocale;
    const TriggerString& source = translated ? record.defaultText : record.text;
    if (source.text.empty()) return true;  // nothing to translate
    const TriggerString translation = translated ? record.text : TriggerString{};
    const Pair pair{record.object, record.field, record.set, source, isValidUtf8(record.object), isUtf8(source)};

    switch (walk_) {
        case Walk::kWriteHopingForNoRepeats:
            if (!notePair(pairHash(pair))) {
                tooLarge_ = true;
                return false;
            }
            return writeEntry(record, pair, translation, nullptr);
        case Walk::kFindRepeatedPairs:
            tooLarge_ = !notePair(pairHash(pair));
            return !tooLarge_;
        case Walk::kGatherRepeatedPairs:
            if (!repeatedPair(pairHash(pair))) return true;
            tooLarge_ = !gather(record, pair);
            return !tooLarge_;
        case Walk::kWrite: break;
    }
    if (repeatedHashes_.empty() || !repeatedPair(pairHash(pair))) {
        return writeEntry(record, pair, translation, nullptr);
    }
    // The pair's first record writes its entry, with what all its records
    // say; the others have said it.
    Repeated& repeated = repeatedPairs_.at(pairKey(pair));
    if (std::exchange(repeated.written, true)) return true;
    return writeEntry(record, pair, translation, &repeated);
}

bool PoCatalogWriter::walkAgain() {
    if (tooLarge_ || stopped_) return false;
    switch (walk_) {
        case Walk::kWriteHopingForNoRepeats:
            if (!findRepeats()) return false;  // no pair came twice: written
            // What was written is taken back; the records of the pairs that
            // came again are gathered, then the entries written again.
            output_.buffer().clear();
            if (!context_.rewind()) {
                stopped_ = true;
                return false;
            }
            walk_ = Walk::kGatherRepeatedPairs;
            break;
        case Walk::kFindRepeatedPairs:
            walk_ = findRepeats() ? Walk::kGatherRepeatedPairs : Walk::kWrite;
            break;
        case Walk::kGatherRepeatedPairs:
            for (auto& [key, pair] : repeatedPairs_) {
                std::sort(pair.numbers.begin(), pair.numbers.end());
                std::sort(pair.objectBytes.begin(), pair.objectBytes.end());
                std::sort(pair.sourceBytes.begin(), pair.sourceBytes.end());
            }
            walk_ = Walk::kWrite;
            break;
        case Walk::kWrite: return false;
    }
    if (walk_ == Walk::kWrite) writeHeader();
    return true;
}

std::optional<std::string> PoCatalogWriter::finish() {
    if (tooLarge_) {
        return "the catalog would take more than " + std::to_string(kPoCatalogMemoryLimit >> 20) +
               " MiB of memory to find the names that come more than once, the most the tool takes for it";
    }
    output_.flush();
    return std::nullopt;
}

void PoCatalogWriter::writeHeader() {
    // A control byte in the map's name would break the header's lines.
    std::string mapName;
    for (const char c : context_.mapName) {
        const auto byte = static_cast<unsigned char>(c);
        mapName.append(byte < 0x20 || byte == 0x7F ? kReplacementCharacter : std::string_view(&c, 1));
    }
    const std::string language =
        context_.locale.size() == 4 ? context_.locale.substr(0, 2) + "_" + context_.locale.substr(2) : std::string();
    // The fields that translation tools fill in are there, empty, so that
    // gettext's checks find none missing.
    const std::string fields = "Project-Id-Version: " + mapName + "\nPO-Revision-Date: \nLast-Translator: \n" +
                               "Language-Team: \nLanguage: " + language +
                               "\nMIME-Version: 1.0\nContent-Type: text/plain; charset=UTF-8\n"
                               "Content-Transfer-Encoding: 8bit\nX-Generator: " +
                               context_.generator + "\n";
    appendPoString(output_, "msgid", {""});
    appendPoString(output_, "msgstr", {fields});
    stopped_ = !output_.flush();
}

bool PoCatalogWriter::writeEntry(const NameRecord& record, const Pair& pair, const TriggerString& translation,
                                 const Repeated* repeated) {
    const TriggerString& source = pair.source;
    std::string& out = output_.buffer();
    out.push_back('\n');
    // Its references, each once, in ascending order; the exact bytes of what
    // it shows replaced; its members.
    const auto comment = [&](std::string_view key, const std::string& bytes) {
        out.append("#. "sv).append(key).append("_base64: "sv).append(bytes).push_back('\n');
    };
    std::uint32_t members = memberBit(record.member);
    if (repeated != nullptr) {
        for (const std::int32_t number : repeated->numbers) {
            out.append("#. TRIGSTR_"sv).append(std::to_string(number)).push_back('\n');
        }
        for (const std::string& bytes : repeated->objectBytes) comment("object", bytes);
        for (const std::string& bytes : repeated->sourceBytes) comment("text", bytes);
        members = repeated->members;
    } else {
        if (record.string) out.append("#. TRIGSTR_"sv).append(std::to_string(*record.string)).push_back('\n');
        if (!pair.objectIsUtf8) comment("object", base64Of(pair.object));
        if (!pair.sourceIsUtf8) comment("text", base64Of(source.str()));
    }
    if (!translation.text.empty() && !isUtf8(translation)) comment("translation", base64Of(translation.str()));
    out.append("#:"sv);
    for (std::size_t i = 0; i < members_.size() && i < 32; ++i) {
        if ((members & (1u << i)) != 0) out.append(1, ' ').append(members_[i]);
    }
    out.push_back('\n');
    // gettext refuses a translation that does not begin and end with a line
    // feed where its source does; kept, it waits for a translator.
    if (!translation.text.empty() && (beginsWithLineFeed(source) != beginsWithLineFeed(translation) ||
                                      endsWithLineFeed(source) != endsWithLineFeed(translation))) {
        out.append("#, fuzzy\n"sv);
    }

    contextText_.assign(pair.object).append(1, '/').append(pair.field);
    if (pair.set > 0) contextText_.append(1, '/').append(std::to_string(pair.set));
    appendPoString(output_, "msgctxt", {contextText_});
    appendPoString(output_, "msgid", source);
    appendPoString(output_, "msgstr", translation);
    // Handed on a slice at a time.
    if (out.size() >= ReportOutput::kSlice) stopped_ = !output_.flush();
    return !stopped_;
}

}  // namespace

std::unique_ptr<NameWriter> makePoCatalogWriter(std::ostream& report, const ReportContext& context) {
    return std::make_unique<PoCatalogWriter>(report, context);
}

}  // namespace unitnames
