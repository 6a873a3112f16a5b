// A gettext PO catalog, for translation tools (Poedit, Lokalize, Weblate and
// the like): one entry per distinct pair of context and source text (see
// catalog_key.h); names whose source text is empty are left out, there being
// nothing to translate. A record whose pair an earlier entry already has adds
// its comments to that entry: "#. TRIGSTR_<n>" for each reference (the block
// "STRING <n>" that a translation goes back to), "#: <member>" for each
// member, and the exact bytes, in base64, of an object code or a text that
// the catalog can only show replaced (see po_text.h). With a language, an
// entry's translation is the language's own text, where its trigger strings
// have one (the first record's); a pair that gettext refuses (one begins or
// ends with a line feed and the other does not) is kept and marked fuzzy.
//
// The first walk learns which pairs come more than once, and gathers what
// their records say. Most pairs come once, and keeping anything per pair
// would take more memory than the catalog's writing costs: the walk notes
// each record's hash, and each pair's in a Bloom filter of a few bits a
// name, and only a record whose pair may have come before (it did, or the
// filter cannot tell) is gathered, exactly, with its pair's views. Where
// what is written can be taken back, the first walk writes each record's
// entry too, and the catalog is done when no pair came again (the records
// the filter could not tell are told by the hashes noted); else, and where
// nothing written can be taken back, a second walk writes each entry at its
// pair's first record, with what its records say. Lines end in LF, and there
// are no dates: the same map gives the same bytes.
#include "catalog/po_catalog.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "catalog/catalog_key.h"
#include "catalog/po_text.h"
#include "common/large_allocation.h"
#include "report/base64.h"
#include "report/report_output.h"
#include "report/utf8.h"

namespace unitnames {

namespace {

using namespace std::string_view_literals;

// Whether a text as the map shows it begins, or ends, with a line feed.
bool beginsWithLineFeed(const TriggerString& text) {
    const std::string_view first = TextPieces(text, false).next();
    return !first.empty() && first.front() == '\n';
}
bool endsWithLineFeed(const TriggerString& text) {
    TextPieces pieces(text, false);
    std::string_view last;
    for (std::string_view piece; !(piece = pieces.next()).empty();) last = piece;
    return !last.empty() && last.back() == '\n';
}


// Appends a number's decimal digits.
void appendDecimal(std::string& out, std::int64_t number) {
    char digits[24];
    char* const end = digits + sizeof digits;
    char* first = end;
    std::uint64_t magnitude = number < 0 ? 0 - static_cast<std::uint64_t>(number) : static_cast<std::uint64_t>(number);
    do {
        *--first = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (number < 0) *--first = '-';
    out.append(first, static_cast<std::size_t>(end - first));
}

// `#. <label>`, and the level where it is not 0, so that a translator knows
// the field: "#. Tooltip, level 2".
void appendLabelComment(std::string& out, const NameRecord& record) {
    if (record.label.empty()) return;
    out.append("#. "sv).append(record.label);
    if (record.level.value_or(0) != 0) {
        out.append(", level "sv);
        appendDecimal(out, *record.level);
    }
    out.push_back('\n');
}

// Whether each byte shows in a PO string as it is: printable ASCII but the
// double quote and the backslash.
bool plainBytes(std::string_view bytes) {
    for (const char byte : bytes) {
        const auto c = static_cast<unsigned char>(byte);
        if (c < 0x20 || c >= 0x7F || c == '"' || c == '\\') return false;
    }
    return true;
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

// Which pairs may have come before: a Bloom filter of their hashes, each
// hash setting four bits of one block of 512, so that a pair costs one
// cache line.
class SeenPairs {
public:
    // Eight bits for every 64 bytes of object data, within [32 KiB, 4 MiB]:
    // few false positives where names stand among other fields, as they do,
    // and a filter small enough to stay in the processor's caches. Where
    // names stand closer, more pairs that come once are taken for pairs that
    // may come again: each costs a group, never a wrong entry.
    static std::size_t bytesFor(std::uint64_t objectDataBytes) {
        std::size_t bytes = std::size_t{32} << 10;
        while (bytes < objectDataBytes / 64 && bytes < (std::size_t{4} << 20)) bytes *= 2;
        return bytes;
    }
    explicit SeenPairs(std::size_t bytes)
        : words_(bytes / sizeof(std::uint64_t)), blockMask_(bytes / kBlockBytes - 1) {}

    // Asks the processor for the block of `hash`, to be noted soon.
    void prefetch(std::uint64_t hash) const { __builtin_prefetch(block(hash), 1); }

    // Notes `hash`; whether it may have been noted before.
    bool note(std::uint64_t hash) {
        std::uint64_t* const block = this->block(hash);
        bool seen = true;
        for (int i = 0; i < 4; ++i) {
            const auto bit = static_cast<unsigned>(hash >> (9 * i)) & 511;
            const std::uint64_t mask = std::uint64_t{1} << (bit & 63);
            seen = seen && (block[bit >> 6] & mask) != 0;
            block[bit >> 6] |= mask;
        }
        return seen;
    }

private:
    std::uint64_t* block(std::uint64_t hash) const {
        return const_cast<std::uint64_t*>(&words_[((hash >> 40) & blockMask_) * (kBlockBytes / sizeof(std::uint64_t))]);
    }

    static constexpr std::size_t kBlockBytes = 64;
    std::vector<std::uint64_t, LargeAllocator<std::uint64_t>> words_;
    std::size_t blockMask_;
};

// The records of a pair that may come more than once: the pair, packed as
// views of the record that began the group, and what they all say. Most say
// one reference, or none; more, and the exact bytes of what shows replaced,
// go to an addition of the group's own.
class Group {
public:
    Group(const CatalogKey& key, std::uint32_t tag, std::uint32_t began)
        : tag(tag),
          began(began),
          object_(key.object.data()),
          field_(key.field.data()),
          source_(key.source.text.data()),
          sourceSize_(static_cast<std::uint32_t>(key.source.text.size())),
          set_(key.set),
          level_(key.level),
          objectSize_(static_cast<std::uint8_t>(key.object.size())),
          fieldSize_(static_cast<std::uint8_t>(key.field.size())),
          flags_((key.source.linesJoined ? kSourceJoined : 0) | (key.source.lineEnded ? kSourceLineEnded : 0) |
                 (key.objectAsItIs ? kObjectAsItIs : 0) | (key.sourceAsItIs ? kSourceAsItIs : 0)) {}

    CatalogKey key() const {
        return {{object_, objectSize_},
                {field_, fieldSize_},
                set_,
                level_,
                {{source_, sourceSize_}, has(kSourceJoined), has(kSourceLineEnded)},
                has(kObjectAsItIs),
                has(kSourceAsItIs)};
    }
    // The first reference its records say.
    std::optional<std::int32_t> number() const { return has(kHasNumber) ? std::optional(number_) : std::nullopt; }
    void setNumber(std::int32_t number) {
        number_ = number;
        flags_ |= kHasNumber;
    }
    // Whether its entry was written; marks it so.
    bool markWritten() {
        const bool written = has(kWritten);
        flags_ |= kWritten;
        return written;
    }
    // Whether more than one of the records the first walk gathered is its.
    bool several() const { return has(kSeveral); }
    void markSeveral() { flags_ |= kSeveral; }

    std::uint32_t tag;    // the high half of its key's hash
    std::uint32_t began;  // the index of the record that began it, among those noted
    std::uint32_t members = 0;
    std::uint32_t addition = 0;  // its index in the additions plus one; 0 for none

private:
    static constexpr std::uint8_t kSourceJoined = 1;
    static constexpr std::uint8_t kObjectAsItIs = 2;
    static constexpr std::uint8_t kSourceAsItIs = 4;
    static constexpr std::uint8_t kHasNumber = 8;
    static constexpr std::uint8_t kWritten = 16;
    static constexpr std::uint8_t kSeveral = 32;
    static constexpr std::uint8_t kSourceLineEnded = 64;
    bool has(std::uint8_t flag) const { return (flags_ & flag) != 0; }

    const char* object_;
    const char* field_;
    const char* source_;
    std::uint32_t sourceSize_;
    std::uint32_t set_;
    std::int32_t level_;
    std::int32_t number_ = 0;
    std::uint8_t objectSize_;
    std::uint8_t fieldSize_;
    std::uint8_t flags_;
};

struct Addition {
    std::vector<std::int32_t> numbers;
    // Where literals of a script stand: each member's index among those
    // named, and the line; and the function that shows the first.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> lines;
    std::string_view function;
    // The exact bytes of what shows replaced: views of the members.
    std::vector<TriggerString> objects;
    std::vector<TriggerString> sources;
};

class PoCatalogWriter : public NameWriter {
public:
    PoCatalogWriter(std::ostream& report, ReportContext context)
        : output_(report), context_(std::move(context)) {
        // Where what was written can be taken back, the first walk writes
        // each record's entry, on the hope that no pair comes again.
        if (context_.rewind) {
            writingFirst_ = true;
            writeHeader();
        }
    }

    bool write(const NameRecord& record) override;
    // A first walk that writes nothing reads the names in the default texts
    // only.
    bool readsTranslations() const override { return walk_ == Walk::kWrite || writingFirst_; }
    bool walkAgain() override;
    std::optional<std::string> finish() override;

private:
    enum class Walk { kGather, kWrite };

    // A member's index among those named, in the order they first name
    // something, and its bit in a group's members (0 past the first 32).
    std::uint32_t memberIndex(std::string_view member);
    std::uint32_t memberBit(std::string_view member) {
        const std::uint32_t index = memberIndex(member);
        return index < 32 ? 1u << index : 0;
    }
    // The group of the key; a new one, when `add`, where none has it. Null
    // when there is none, or when the catalog's memory would pass its limit
    // (then tooLarge_).
    Group* group(const CatalogKey& key, std::uint64_t hash, bool add);
    bool growTable();
    // Notes a record's hash, and how its key shows, for the second walk.
    bool note(std::uint64_t hash, const CatalogKey& key);
    // Adds what a record of the group says to it.
    bool gather(Group& group, const NameRecord& record, const CatalogKey& key);
    Addition* addition(Group& group);
    // Counts `bytes` more of memory held; false past the limit.
    bool hold(std::uint64_t bytes);
    // After the first walk: whether any pair came more than once (a group
    // of several records, or one whose record's hash an earlier record has).
    // False too where finding out would pass the memory limit (then
    // tooLarge_).
    bool pairsCameAgain();
    void writeHeader();
    // The entry of a pair at its first record: what the record says, and
    // what its group's records say, where it has a group.
    bool writeEntry(const NameRecord& record, const CatalogKey& key, const Group* group);

    ReportOutput output_;
    ReportContext context_;
    Walk walk_ = Walk::kGather;
    std::unique_ptr<SeenPairs> seen_;
    // What the first walk noted of each record, in their order.
    static constexpr std::uint64_t kObjectAsItIs = 1;
    static constexpr std::uint64_t kSourceAsItIs = 2;
    std::vector<std::uint64_t, LargeAllocator<std::uint64_t>> noted_;
    std::size_t nextRecord_ = 0;
    std::vector<Group, LargeAllocator<Group>> groups_;
    // Pairs come again in the order they came: the group after the last one
    // found is tried first.
    std::size_t nextGroup_ = 0;
    std::vector<Addition> additions_;
    // Open addressing: the high half of a key's hash and its group's index
    // plus one in each slot, 0 in an empty one.
    std::vector<std::uint64_t, LargeAllocator<std::uint64_t>> slots_;
    std::uint64_t held_ = 0;
    std::vector<std::string> members_;
    std::string_view lastMember_;
    std::uint32_t lastMemberIndex_ = 0;
    std::string contextText_;  // the entry's, reused
    // The "#:" line of the members the last entry named.
    std::uint32_t membersLineOf_ = 0;
    std::string membersLine_;
    bool tooLarge_ = false;
    bool stopped_ = false;  // the report could take no more
    // The first walk writes the entries too (what it writes is taken back
    // should a pair have come again).
    bool writingFirst_ = false;
};

std::uint32_t PoCatalogWriter::memberIndex(std::string_view member) {
    // Records come member after member.
    if (member.data() == lastMember_.data() && member.size() == lastMember_.size()) return lastMemberIndex_;
    lastMember_ = member;
    const auto named = std::find(members_.begin(), members_.end(), member);
    lastMemberIndex_ = static_cast<std::uint32_t>(named - members_.begin());
    if (named == members_.end()) members_.emplace_back(member);
    return lastMemberIndex_;
}

bool PoCatalogWriter::hold(std::uint64_t bytes) {
    held_ += bytes;
    tooLarge_ = tooLarge_ || held_ > kPoCatalogMemoryLimit;
    return !tooLarge_;
}

bool PoCatalogWriter::growTable() {
    const std::size_t size = slots_.empty() ? 64 : 2 * slots_.size();
    if (!hold(size * sizeof(std::uint64_t))) return false;
    std::vector<std::uint64_t, LargeAllocator<std::uint64_t>> slots(size);
    const std::size_t mask = size - 1;
    for (const std::uint64_t slot : slots_) {
        if (slot == 0) continue;
        std::size_t at = (slot >> 32) & mask;
        while (slots[at] != 0) at = (at + 1) & mask;
        slots[at] = slot;
    }
    held_ -= slots_.size() * sizeof(std::uint64_t);
    slots_.swap(slots);
    return true;
}

Group* PoCatalogWriter::group(const CatalogKey& key, std::uint64_t hash, bool add) {
    // At most three quarters full.
    if (add && 4 * (groups_.size() + 1) > 3 * slots_.size() && !growTable()) return nullptr;
    if (slots_.empty()) return nullptr;
    const auto tag = static_cast<std::uint32_t>(hash >> 32);
    if (nextGroup_ < groups_.size() && groups_[nextGroup_].tag == tag && sameCatalogKey(groups_[nextGroup_].key(), key)) {
        return &groups_[nextGroup_++];
    }
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = tag & mask;; at = (at + 1) & mask) {
        const std::uint64_t slot = slots_[at];
        if (slot == 0) {
            if (!add) return nullptr;
            // Room for as many groups as there can be names, within the
            // memory, reserved at once: the room they do not take is never
            // touched, and what they take is counted as they come (what
            // their lists take, as the lists grow). Past it, the room is
            // doubled, the old standing beside the new meanwhile.
            if (groups_.capacity() == 0) {
                groups_.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(
                    std::max<std::uint64_t>(1024, context_.objectDataBytes / kLeastNameBytes + 1),
                    kPoCatalogMemoryLimit / sizeof(Group))));
            }
            if (groups_.size() == groups_.capacity()) {
                const std::size_t old = groups_.capacity();
                if (!hold(old * sizeof(Group))) return nullptr;
                groups_.reserve(2 * old);
                held_ -= old * sizeof(Group);
            }
            if (!hold(sizeof(Group))) return nullptr;
            slots_[at] = std::uint64_t{tag} << 32 | (groups_.size() + 1);
            groups_.emplace_back(key, tag, static_cast<std::uint32_t>(noted_.size() - 1));
            nextGroup_ = groups_.size();
            return &groups_.back();
        }
        if (static_cast<std::uint32_t>(slot >> 32) != tag) continue;
        const std::size_t index = static_cast<std::uint32_t>(slot) - 1;
        if (sameCatalogKey(groups_[index].key(), key)) {
            nextGroup_ = index + 1;
            return &groups_[index];
        }
    }
}

Addition* PoCatalogWriter::addition(Group& group) {
    if (group.addition == 0) {
        if (additions_.size() == additions_.capacity()) {
            const std::size_t old = additions_.capacity();
            if (!hold(std::max<std::size_t>(16, 2 * old) * sizeof(Addition))) return nullptr;
            additions_.reserve(std::max<std::size_t>(16, 2 * old));
            held_ -= old * sizeof(Addition);
        }
        additions_.emplace_back();
        group.addition = static_cast<std::uint32_t>(additions_.size());
    }
    return &additions_[group.addition - 1];
}

bool PoCatalogWriter::gather(Group& group, const NameRecord& record, const CatalogKey& key) {
    // Kept as they come, each once in a row, and sorted before the entry is
    // written; what a list takes, as it grows.
    const auto keep = [&](auto& list, const auto& value) {
        const std::size_t capacity = list.capacity();
        list.push_back(value);
        return hold((list.capacity() - capacity) * sizeof(value));
    };
    // A literal of a script names its line, the others their member.
    if (record.isScriptLiteral()) {
        Addition* const more = addition(group);
        const std::pair<std::uint32_t, std::uint32_t> line{memberIndex(record.member), record.line};
        if (more == nullptr || ((more->lines.empty() || more->lines.back() != line) && !keep(more->lines, line))) {
            return false;
        }
        if (more->function.empty()) more->function = record.function;
    } else {
        group.members |= memberBit(record.member);
    }
    const std::optional<std::int32_t> first = group.number();
    if (record.string && first != record.string) {
        if (!first) {
            group.setNumber(*record.string);
        } else {
            Addition* const more = addition(group);
            if (more == nullptr) return false;
            if (more->numbers.empty() && !keep(more->numbers, *first)) return false;
            if (more->numbers.back() != *record.string && !keep(more->numbers, *record.string)) return false;
        }
    }
    if (!key.objectAsItIs) {
        Addition* const more = addition(group);
        if (more == nullptr || !keep(more->objects, TriggerString{key.object})) return false;
    }
    if (!key.sourceAsItIs) {
        Addition* const more = addition(group);
        if (more == nullptr || !keep(more->sources, key.source)) return false;
    }
    return true;
}

bool PoCatalogWriter::write(const NameRecord& record) {
    if (tooLarge_) return false;
    if (walk_ == Walk::kGather) {
        const std::optional<CatalogKey> key = catalogKeyOf(record);
        if (!key) return true;  // nothing to translate
        const std::uint64_t hash = catalogKeyHash(*key);
        // Every member in the order it first names something.
        memberBit(record.member);
        if (!note(hash, *key)) return false;
        // The filter's block comes while the entry is written.
        seen_->prefetch(hash);
        // A report that can take no more may yet be written whole, with the
        // entries of pairs that come again together: the walk goes on.
        if (writingFirst_ && !stopped_) writeEntry(record, *key, nullptr);
        if (!seen_->note(hash)) return true;
        const std::size_t groups = groups_.size();
        Group* const found = group(*key, hash, true);
        if (found == nullptr) return false;
        if (groups_.size() == groups) found->markSeveral();
        return gather(*found, record, *key);
    }
    if (stopped_) return false;
    // The records come again in the same order: each with what the first
    // walk noted of it.
    const TriggerString& source = catalogSourceOf(record);
    if (source.showsEmpty()) return true;
    const std::uint64_t noted = noted_[nextRecord_++];
    const CatalogKey key{catalogObjectOf(record),
                         record.field,
                         record.set,
                         record.level.value_or(0),
                         source,
                         (noted & kObjectAsItIs) != 0,
                         (noted & kSourceAsItIs) != 0};
    // The pair's first record writes its entry, with what all its records
    // say; the others have said it.
    Group* const found = group(key, noted, false);
    if (found == nullptr) return writeEntry(record, key, nullptr);
    if (found->markWritten()) return true;
    if (!gather(*found, record, key)) return false;
    if (found->addition != 0) {
        Addition& more = additions_[found->addition - 1];
        std::sort(more.numbers.begin(), more.numbers.end());
        more.numbers.erase(std::unique(more.numbers.begin(), more.numbers.end()), more.numbers.end());
        std::sort(more.lines.begin(), more.lines.end());
        more.lines.erase(std::unique(more.lines.begin(), more.lines.end()), more.lines.end());
        sortUnique(more.objects);
        sortUnique(more.sources);
    }
    return writeEntry(record, key, found);
}

bool PoCatalogWriter::note(std::uint64_t hash, const CatalogKey& key) {
    if (!seen_) {
        const std::size_t bytes = SeenPairs::bytesFor(context_.objectDataBytes);
        if (!hold(bytes)) return false;
        seen_ = std::make_unique<SeenPairs>(bytes);
        // Room for as many records as the object data can hold, within half
        // the limit: the room they do not take is never touched, and what
        // they take is counted as they come.
        noted_.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(
            context_.objectDataBytes / kLeastNameBytes + 1, kPoCatalogMemoryLimit / 2 / sizeof(std::uint64_t))));
    }
    if (noted_.size() == noted_.capacity()) {
        // Past that room, it grows: the old room, copied from, stands beside
        // the new one meanwhile.
        const std::size_t old = noted_.capacity();
        if (!hold(old * sizeof(std::uint64_t))) return false;
        noted_.reserve(std::max<std::size_t>(1024, 2 * old));
        held_ -= old * sizeof(std::uint64_t);
    }
    if (!hold(sizeof(std::uint64_t))) return false;
    // The high bits are the hash's, which the groups are found by; the low
    // two say how the key shows.
    noted_.push_back((hash & ~std::uint64_t{3}) | (key.objectAsItIs ? kObjectAsItIs : 0) |
                     (key.sourceAsItIs ? kSourceAsItIs : 0));
    return true;
}

bool PoCatalogWriter::pairsCameAgain() {
    for (const Group& group : groups_) {
        if (group.several()) return true;
    }
    // The hashes of the groups of one record, and the records that began
    // them: an earlier record of the same hash names the same pair, but
    // where two pairs share a hash, which a second walk tells apart.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> single;
    const std::uint64_t bytes = groups_.size() * sizeof(single.front());
    if (!hold(bytes)) return false;
    single.reserve(groups_.size());
    for (const Group& group : groups_) single.emplace_back(noted_[group.began] & ~std::uint64_t{3}, group.began);
    std::sort(single.begin(), single.end());
    std::uint32_t last = 0;
    // A bit for each of their hashes' low bits: most records are looked
    // for no further.
    std::vector<std::uint64_t> some(1024);
    for (const auto& [hash, began] : single) {
        last = std::max(last, began);
        some[(hash >> 2) & 1023] |= std::uint64_t{1} << ((hash >> 12) & 63);
    }
    bool again = false;
    for (std::uint32_t record = 0; record < last && !again; ++record) {
        const std::uint64_t hash = noted_[record] & ~std::uint64_t{3};
        if ((some[(hash >> 2) & 1023] & (std::uint64_t{1} << ((hash >> 12) & 63))) == 0) continue;
        const auto found = std::lower_bound(single.begin(), single.end(), std::pair{hash, std::uint32_t{0}});
        again = found != single.end() && found->first == hash && record < found->second;
    }
    held_ -= bytes;
    return again;
}

bool PoCatalogWriter::walkAgain() {
    if (tooLarge_ || walk_ == Walk::kWrite) return false;
    if (writingFirst_) {
        // Written, where no pair came again (or, too large, left for
        // finish() to say so).
        if (!pairsCameAgain()) return false;
        // Else what was written is taken back, and written again.
        output_.buffer().clear();
        if (!context_.rewind()) {
            stopped_ = true;
            return false;
        }
        stopped_ = false;
        writingFirst_ = false;
    }
    // Nothing is noted any more.
    if (seen_) held_ -= SeenPairs::bytesFor(context_.objectDataBytes);
    seen_.reset();
    walk_ = Walk::kWrite;
    writeHeader();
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

bool PoCatalogWriter::writeEntry(const NameRecord& record, const CatalogKey& key, const Group* group) {
    std::string& out = output_.buffer();
    out.push_back('\n');
    // Its field's label; its references, each once, in ascending order; the
    // exact bytes of what shows replaced; its members and lines. A trigger
    // string that a script's literal shares its entry with names the
    // literal's function.
    const Addition* const gathered =
        group != nullptr && group->addition != 0 ? &additions_[group->addition - 1] : nullptr;
    if (record.label.empty() && gathered != nullptr && !gathered->function.empty()) {
        out.append("#. "sv).append(gathered->function).push_back('\n');
    } else {
        appendLabelComment(out, record);
    }
    std::uint32_t members = record.isScriptLiteral() ? 0 : memberBit(record.member);
    if (group != nullptr) {
        if (gathered != nullptr && !gathered->numbers.empty()) {
            for (const std::int32_t number : gathered->numbers) {
                out.append("#. TRIGSTR_"sv);
                appendDecimal(out, number);
                out.push_back('\n');
            }
        } else if (const std::optional<std::int32_t> number = group->number()) {
            out.append("#. TRIGSTR_"sv);
            appendDecimal(out, *number);
            out.push_back('\n');
        }
        if (gathered != nullptr) {
            for (const TriggerString& object : gathered->objects) appendBase64Comment(output_, "object", object);
            for (const TriggerString& source : gathered->sources) appendBase64Comment(output_, "text", source);
        }
        members = group->members;
    } else {
        if (record.string) {
            out.append("#. TRIGSTR_"sv);
            appendDecimal(out, *record.string);
            out.push_back('\n');
        }
        if (!key.objectAsItIs) appendBase64Comment(output_, "object", {key.object});
        if (!key.sourceAsItIs) appendBase64Comment(output_, "text", key.source);
    }
    // With a language, the first record's translation.
    const TriggerString translation = record.resolved == Resolution::kLocale ? record.text : TriggerString{};
    if (!translation.showsEmpty() && !shownAsItIs(translation)) appendBase64Comment(output_, "translation", translation);
    // Entries in a row mostly name the same members.
    if (membersLine_.empty() || members != membersLineOf_) {
        membersLine_.assign("#:"sv);
        for (std::size_t i = 0; i < members_.size() && i < 32; ++i) {
            if ((members & (1u << i)) != 0) membersLine_.append(1, ' ').append(members_[i]);
        }
        membersLineOf_ = members;
    }
    out.append(membersLine_);
    // Then each line where a literal of a script stands.
    if (gathered != nullptr) {
        for (const auto& [member, line] : gathered->lines) {
            out.append(1, ' ').append(members_[member]).push_back(':');
            appendDecimal(out, line);
        }
    } else if (record.isScriptLiteral()) {
        out.append(1, ' ').append(record.member).push_back(':');
        appendDecimal(out, record.line);
    }
    out.push_back('\n');
    // gettext refuses a translation that does not begin and end with a line
    // feed where its source does; kept, it waits for a translator.
    if (!translation.showsEmpty() && (beginsWithLineFeed(key.source) != beginsWithLineFeed(translation) ||
                                      endsWithLineFeed(key.source) != endsWithLineFeed(translation))) {
        out.append("#, fuzzy\n"sv);
    }

    if (key.objectAsItIs && !key.field.empty() && plainBytes(key.object) && plainBytes(key.field)) {
        // The context as it is, its parts in place.
        out.append("msgctxt \""sv).append(key.object).append(1, '/').append(key.field);
        if (key.set > 0) {
            out.push_back('/');
            appendDecimal(out, key.set);
        }
        if (key.level != 0) {
            out.push_back(':');
            appendDecimal(out, key.level);
        }
        out.append("\"\n"sv);
    } else {
        key.context(contextText_);
        appendPoString(output_, "msgctxt", {contextText_});
    }
    appendPoString(output_, "msgid", key.source);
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
