// A gettext PO catalog, for translation tools (Poedit, Lokalize, Weblate and
// the like): one entry per distinct pair of context ("<object>/<field>", with
// "/<set>" after it from set 1 on, then ":<level>" for a level other than 0
// of a kind with levels) and source text, the name in the map's
// default texts; names whose source text is empty are left out, there being
// nothing to translate. A record whose pair an earlier entry already has adds
// its comments to that entry: "#. TRIGSTR_<n>" for each reference (the block
// "STRING <n>" that a translation goes back to), "#: <member>" for each
// member, and the exact bytes, in base64, of an object code or a text that
// the catalog can only show replaced (see po_text.h). With a language, an
// entry's translation is the language's own text, where its trigger strings
// have one (the first record's); a pair that gettext refuses (one begins or
// ends with a line feed and the other does not) is kept and marked fuzzy.
//
// The catalog is written as the records come, as the other formats are,
// while the walk notes the hash of each pair. Should a pair have come again,
// which real maps seldom have, what was written is taken back: a second walk
// gathers the comments of those pairs' records, and a third writes the
// entries. A report that nobody may see written twice (standard output, a
// device) is written in the last walk only. Lines end in LF, and there are
// no dates: the same map gives the same bytes.
#include <algorithm>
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
#include "report/po_text.h"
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

// A pair's context and source text, and whether they show as they are:
// pairs are told apart by what the catalog shows, or gettext would find the
// same message twice.
struct Pair {
    std::string_view object;
    std::string_view field;
    std::uint32_t set;
    std::int32_t level;  // 0 where the kind has none
    TriggerString source;
    bool objectAsItIs;
    bool sourceAsItIs;

    TextPieces objectShown() const { return {{object}, !objectAsItIs}; }
    TextPieces sourceShown() const { return {source, !sourceAsItIs}; }
};

bool samePair(const Pair& a, const Pair& b) {
    return a.field == b.field && a.set == b.set && a.level == b.level && compareBytes(a.objectShown(), b.objectShown()) == 0 &&
           compareBytes(a.sourceShown(), b.sourceShown()) == 0;
}

// A hash of bytes fed in pieces, eight at a time, whatever the pieces.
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
    void add(TextPieces pieces) {
        for (std::string_view piece; !(piece = pieces.next()).empty();) add(piece);
    }
    void addSeparator() {
        mixWord();
        hash_ = (hash_ ^ ++pieces_) * 0x94D049BB133111EBu;
    }
    std::uint64_t value() {
        addSeparator();
        return hash_ ^ (hash_ >> 29);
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

// The hash of a pair as the catalog shows it.
std::uint64_t pairHash(const Pair& pair) {
    PairHasher hasher;
    hasher.add(pair.objectShown());
    hasher.addSeparator();
    hasher.add(pair.field);
    hasher.addSeparator();
    hasher.add(std::string_view(reinterpret_cast<const char*>(&pair.set), sizeof pair.set));
    hasher.add(std::string_view(reinterpret_cast<const char*>(&pair.level), sizeof pair.level));
    hasher.addSeparator();
    hasher.add(pair.sourceShown());
    return hasher.value();
}

// `#. <key>_base64: <bytes in base64>`, a slice at a time.
void appendBase64Comment(ReportOutput& output, std::string_view key, const TriggerString& bytes) {
    output.buffer().append("#. "sv).append(key).append("_base64: "sv);
    Base64 base64(output);
    TextPieces pieces(bytes, false);
    for (std::string_view piece; !(piece = pieces.next()).empty();) base64.add(piece);
    base64.finish();
    output.buffer().push_back('\n');
}

// Sorts texts by their bytes and keeps each once.
void sortUnique(std::vector<TriggerString>& texts) {
    const auto bytes = [](const TriggerString& text) { return TextPieces(text, false); };
    std::sort(texts.begin(), texts.end(),
              [&](const TriggerString& a, const TriggerString& b) { return compareBytes(bytes(a), bytes(b)) < 0; });
    texts.erase(std::unique(texts.begin(), texts.end(),
                            [&](const TriggerString& a, const TriggerString& b) {
                                return compareBytes(bytes(a), bytes(b)) == 0;
                            }),
                texts.end());
}

// What the records of a pair that comes more than once say together, and
// the pair as its first record has it.
struct Repeated {
    Pair pair;
    std::vector<std::int32_t> numbers;
    std::uint32_t members = 0;
    // The exact bytes of what shows replaced: views of the members.
    std::vector<TriggerString> objects;
    std::vector<TriggerString> sources;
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
    bool repeatedHash(std::uint64_t hash) const {
        return std::binary_search(repeatedHashes_.begin(), repeatedHashes_.end(), hash);
    }
    // The pair's gathered records, made when `add`; null when none.
    Repeated* repeated(std::uint64_t hash, const Pair& pair, bool add);
    bool gather(const NameRecord& record, std::uint64_t hash, const Pair& pair);
    // Counts `bytes` more of memory held; false past the limit.
    bool hold(std::uint64_t bytes);
    bool writeEntry(const NameRecord& record, const Pair& pair, const TriggerString& translation,
                    const Repeated* repeated);
    void writeHeader();

    ReportOutput output_;
    ReportContext context_;
    Walk walk_ = Walk::kFindRepeatedPairs;
    // The hash of each pair the first walk saw, in the order they came.
    std::vector<std::uint64_t, LargeAllocator<std::uint64_t>> hashes_;
    // The hashes that came more than once (of pairs that did, or of pairs
    // that share one), sorted.
    std::vector<std::uint64_t> repeatedHashes_;
    std::unordered_map<std::uint64_t, std::vector<Repeated>> repeatedPairs_;
    std::uint64_t held_ = 0;  // by what the gathering walk keeps, about
    std::vector<std::string> members_;
    std::string contextText_;  // the entry's, reused
    bool tooLarge_ = false;
    bool stopped_ = false;  // the report could take no more
};

std::uint32_t PoCatalogWriter::memberBit(std::string_view member) {
    for (std::size_t i = 0; i < members_.size(); ++i) {
        if (members_[i] == member) return i < 32 ? 1u << i : 0;
    }
    members_.emplace_back(member);
    return members_.size() <= 32 ? 1u << (members_.size() - 1) : 0;
}

bool PoCatalogWriter::notePair(std::uint64_t hash) {
    // Doubled as it fills, to half the limit at most: sorting the hashes
    // takes as much again.
    if (hashes_.size() == hashes_.capacity()) {
        constexpr std::size_t kMost = kPoCatalogMemoryLimit / (2 * sizeof(std::uint64_t));
        if (hashes_.size() == kMost) return false;
        hashes_.reserve(std::min(kMost, std::max<std::size_t>(1024, 2 * hashes_.capacity())));
    }
    hashes_.push_back(hash);
    return true;
}

bool PoCatalogWriter::findRepeats() {
    // Sorted by their high halves, 16 bits at a time from the lowest, equal
    // hashes stand among those of the same high half: few, where the hashes
    // are 64 bits. Few hashes are sorted whole.
    if (hashes_.size() < (std::size_t{1} << 16)) {
        std::sort(hashes_.begin(), hashes_.end());
    } else {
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
    }
    // The repeated hashes gathered at the front, each once.
    std::size_t repeats = 0;
    for (std::size_t first = 0, end = 0; first < hashes_.size(); first = end) {
        for (end = first + 1; end < hashes_.size() && hashes_[end] >> 32 == hashes_[first] >> 32; ++end) {
        }
        if (end - first == 1) continue;
        std::sort(hashes_.begin() + static_cast<std::ptrdiff_t>(first), hashes_.begin() + static_cast<std::ptrdiff_t>(end));
        for (std::size_t at = first + 1; at < end; ++at) {
            if (hashes_[at] == hashes_[at - 1] && (repeats == 0 || hashes_[repeats - 1] != hashes_[at])) {
                hashes_[repeats++] = hashes_[at];
            }
        }
    }
    repeatedHashes_.assign(hashes_.begin(), hashes_.begin() + static_cast<std::ptrdiff_t>(repeats));
    std::sort(repeatedHashes_.begin(), repeatedHashes_.end());
    hashes_ = {};
    held_ = repeatedHashes_.capacity() * sizeof(std::uint64_t);
    return !repeatedHashes_.empty();
}

bool PoCatalogWriter::hold(std::uint64_t bytes) {
    held_ += bytes;
    return held_ <= kPoCatalogMemoryLimit;
}

Repeated* PoCatalogWriter::repeated(std::uint64_t hash, const Pair& pair, bool add) {
    const auto found = repeatedPairs_.find(hash);
    if (found != repeatedPairs_.end()) {
        // More than one only where different pairs share a hash.
        for (Repeated& repeated : found->second) {
            if (samePair(repeated.pair, pair)) return &repeated;
        }
    }
    if (!add) return nullptr;
    // A node of the table, with its share of the buckets, and a group.
    if (!hold(found == repeatedPairs_.end() ? 64 + sizeof(Repeated) : 2 * sizeof(Repeated))) return nullptr;
    std::vector<Repeated>& pairs = repeatedPairs_[hash];
    pairs.push_back({pair, {}, 0, {}, {}, false});
    return &pairs.back();
}

bool PoCatalogWriter::gather(const NameRecord& record, std::uint64_t hash, const Pair& pair) {
    Repeated* const group = repeated(hash, pair, true);
    if (group == nullptr) return false;
    group->members |= memberBit(record.member);
    // Kept as they come, each once in a row, and sorted once the walk is
    // over; what a list takes, as it grows.
    const auto keep = [&](auto& list, const auto& value, bool same) {
        if (!list.empty() && same) return true;
        const std::size_t capacity = list.capacity();
        list.push_back(value);
        return hold((list.capacity() - capacity) * sizeof(value));
    };
    if (record.string && !keep(group->numbers, *record.string, !group->numbers.empty() && group->numbers.back() == *record.string)) {
        return false;
    }
    const auto sameBytes = [](const TriggerString& a, const TriggerString& b) {
        return a.text.data() == b.text.data() && a.text.size() == b.text.size();
    };
    if (!pair.objectAsItIs && !keep(group->objects, TriggerString{pair.object},
                                    !group->objects.empty() && sameBytes(group->objects.back(), {pair.object}))) {
        return false;
    }
    if (!pair.sourceAsItIs && !keep(group->sources, pair.source,
                                    !group->sources.empty() && sameBytes(group->sources.back(), pair.source))) {
        return false;
    }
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
    const Pair pair{record.object,         record.field, record.set, record.level.value_or(0), source,
                    shownAsItIs(record.object), shownAsItIs(source)};

    switch (walk_) {
        case Walk::kWriteHopingForNoRepeats:
            if (!notePair(pairHash(pair))) {
                tooLarge_ = true;
                return false;
            }
            // A report that can take no more may yet be written whole, with
            // the entries of pairs that come again together: the walk goes
            // on finding them.
            if (!stopped_) writeEntry(record, pair, translation, nullptr);
            return true;
        case Walk::kFindRepeatedPairs:
            tooLarge_ = !notePair(pairHash(pair));
            return !tooLarge_;
        case Walk::kGatherRepeatedPairs: {
            const std::uint64_t hash = pairHash(pair);
            if (!repeatedHash(hash)) return true;
            tooLarge_ = !gather(record, hash, pair);
            return !tooLarge_;
        }
        case Walk::kWrite: break;
    }
    if (stopped_) return false;
    if (repeatedHashes_.empty()) return writeEntry(record, pair, translation, nullptr);
    const std::uint64_t hash = pairHash(pair);
    if (!repeatedHash(hash)) return writeEntry(record, pair, translation, nullptr);
    // The pair's first record writes its entry, with what all its records
    // say; the others have said it.
    Repeated* const group = repeated(hash, pair, false);
    if (group == nullptr) return writeEntry(record, pair, translation, nullptr);  // a hash shared, not a pair
    if (std::exchange(group->written, true)) return true;
    return writeEntry(record, pair, translation, group);
}

bool PoCatalogWriter::walkAgain() {
    if (tooLarge_) return false;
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
            stopped_ = false;
            walk_ = Walk::kGatherRepeatedPairs;
            return true;
        case Walk::kFindRepeatedPairs:
            walk_ = findRepeats() ? Walk::kGatherRepeatedPairs : Walk::kWrite;
            break;
        case Walk::kGatherRepeatedPairs:
            for (auto& [hash, pairs] : repeatedPairs_) {
                for (Repeated& group : pairs) {
                    std::sort(group.numbers.begin(), group.numbers.end());
                    group.numbers.erase(std::unique(group.numbers.begin(), group.numbers.end()), group.numbers.end());
                    sortUnique(group.objects);
                    sortUnique(group.sources);
                }
            }
            walk_ = Walk::kWrite;
            break;
        case Walk::kWrite: return false;
    }
    if (walk_ == Walk::kWrite) writeHeader();
    return !stopped_;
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
    std::string& out = output_.buffer();
    out.push_back('\n');
    // Its references, each once, in ascending order; the exact bytes of what
    // shows replaced; its members.
    std::uint32_t members = memberBit(record.member);
    if (repeated != nullptr) {
        for (const std::int32_t number : repeated->numbers) {
            out.append("#. TRIGSTR_"sv).append(std::to_string(number)).push_back('\n');
        }
        for (const TriggerString& object : repeated->objects) appendBase64Comment(output_, "object", object);
        for (const TriggerString& source : repeated->sources) appendBase64Comment(output_, "text", source);
        members = repeated->members;
    } else {
        if (record.string) out.append("#. TRIGSTR_"sv).append(std::to_string(*record.string)).push_back('\n');
        if (!pair.objectAsItIs) appendBase64Comment(output_, "object", {pair.object});
        if (!pair.sourceAsItIs) appendBase64Comment(output_, "text", pair.source);
    }
    if (!translation.text.empty() && !shownAsItIs(translation)) appendBase64Comment(output_, "translation", translation);
    out.append("#:"sv);
    for (std::size_t i = 0; i < members_.size() && i < 32; ++i) {
        if ((members & (1u << i)) != 0) out.append(1, ' ').append(members_[i]);
    }
    out.push_back('\n');
    // gettext refuses a translation that does not begin and end with a line
    // feed where its source does; kept, it waits for a translator.
    if (!translation.text.empty() && (beginsWithLineFeed(pair.source) != beginsWithLineFeed(translation) ||
                                      endsWithLineFeed(pair.source) != endsWithLineFeed(translation))) {
        out.append("#, fuzzy\n"sv);
    }

    contextText_.assign(pair.object).append(1, '/').append(pair.field);
    if (pair.set > 0) contextText_.append(1, '/').append(std::to_string(pair.set));
    if (pair.level != 0) contextText_.append(1, ':').append(std::to_string(pair.level));
    appendPoString(output_, "msgctxt", {contextText_});
    appendPoString(output_, "msgid", pair.source);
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
