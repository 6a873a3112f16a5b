#include "catalog/catalog_key.h"

#include <cstring>

namespace unitnames {

namespace {

// A hash of bytes fed in pieces, eight at a time, whatever the pieces.
class KeyHasher {
public:
    void add(std::string_view bytes) {
        std::size_t at = 0;
        // Fill the word begun by the piece before.
        for (; at < bytes.size() && count_ != 0; ++at) addByte(bytes[at]);
        for (; at + 8 <= bytes.size(); at += 8) {
            std::memcpy(&word_, bytes.data() + at, 8);
            mixWord();
        }
        // The rest begins a word: its bytes in their places, as addByte
        // would put them.
        if (count_ == 0 && at < bytes.size()) {
            for (std::size_t i = 0; at + i < bytes.size(); ++i) {
                word_ |= std::uint64_t{static_cast<unsigned char>(bytes[at + i])} << (8 * i);
            }
            count_ = static_cast<unsigned>(bytes.size() - at);
            return;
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

}  // namespace

void CatalogKey::context(std::string& out) const {
    out.assign(object);
    if (field.empty()) return;  // a text of the map's own: its member
    out.append(1, '/').append(field);
    if (set > 0) out.append(1, '/').append(std::to_string(set));
    if (level != 0) out.append(1, ':').append(std::to_string(level));
}

std::optional<CatalogKey> catalogKeyOf(const NameRecord& record) {
    // With a language, the record's text is the language's, where its own
    // trigger strings gave it; the source is the default text all the same.
    const TriggerString& source = catalogSourceOf(record);
    if (source.showsEmpty()) return std::nullopt;
    const std::string_view object = catalogObjectOf(record);
    return CatalogKey{object, record.field, record.set, record.level.value_or(0), source, shownAsItIs(object),
                      shownAsItIs(source)};
}

// The context of a key whose codes show as they are, in `buffer`; nothing
// where they do not, or a part is longer than an object's codes or a field
// code can be.
class ShortContext {
public:
    explicit ShortContext(const CatalogKey& key) {
        if (!key.objectAsItIs || key.object.size() > 8 || key.field.empty() || key.field.size() > 4) return;
        put(key.object);
        *at_++ = '/';
        put(key.field);
        if (key.set > 0) putNumber('/', key.set);
        if (key.level != 0) putNumber(':', key.level);
        built_ = true;
    }
    std::optional<std::string_view> view() const {
        if (!built_) return std::nullopt;
        return std::string_view(buffer_, static_cast<std::size_t>(at_ - buffer_));
    }

private:
    void put(std::string_view bytes) {
        if (!bytes.empty()) std::memcpy(at_, bytes.data(), bytes.size());
        at_ += bytes.size();
    }
    void putNumber(char before, std::int64_t number) {
        char digits[12];
        char* const end = digits + sizeof digits;
        char* first = end;
        std::uint64_t magnitude = number < 0 ? static_cast<std::uint64_t>(-number) : static_cast<std::uint64_t>(number);
        do {
            *--first = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        if (number < 0) *--first = '-';
        *at_++ = before;
        put({first, static_cast<std::size_t>(end - first)});
    }

    char buffer_[8 + 1 + 4 + 2 * 12];
    char* at_ = buffer_;
    bool built_ = false;
};

std::uint64_t catalogKeyHash(const CatalogKey& key) {
    KeyHasher hasher;
    // The context in one piece, as a catalog holds it, where it is short.
    const ShortContext built(key);
    if (const std::optional<std::string_view> shortContext = built.view()) {
        hasher.add(*shortContext);
    } else {
        std::string context;
        key.context(context);
        hasher.add(TextPieces({context}, !key.objectAsItIs));
    }
    hasher.addSeparator();
    if (key.plainSource()) {
        hasher.add(key.source.shownLine());
    } else {
        hasher.add(key.sourceShown());
    }
    return hasher.value();
}

std::uint64_t catalogKeyHash(std::string_view context, std::string_view source) {
    KeyHasher hasher;
    hasher.add(context);
    hasher.addSeparator();
    hasher.add(source);
    return hasher.value();
}

bool sameCatalogKey(const CatalogKey& a, const CatalogKey& b) {
    // Where the codes show as they are and hold no "/" or ":", a context is
    // its parts, each in its place (the field is four letters): the parts
    // tell whether two are one.
    const auto plain = [](const CatalogKey& key) {
        return key.objectAsItIs && key.object.find_first_of("/:") == std::string_view::npos;
    };
    if (plain(a) && plain(b)) {
        if (a.object != b.object || a.field != b.field || a.set != b.set || a.level != b.level) return false;
        if (a.plainSource() && b.plainSource()) return a.source.shownLine() == b.source.shownLine();
        return compareBytes(a.sourceShown(), b.sourceShown()) == 0;
    }
    std::string contextA;
    std::string contextB;
    a.context(contextA);
    b.context(contextB);
    return compareBytes(TextPieces({contextA}, !a.objectAsItIs), TextPieces({contextB}, !b.objectAsItIs)) == 0 &&
           compareBytes(a.sourceShown(), b.sourceShown()) == 0;
}

bool catalogKeyIs(const CatalogKey& key, std::string_view catalogContext, std::string_view catalogSource) {
    const ShortContext built(key);
    if (const std::optional<std::string_view> shortContext = built.view()) {
        if (*shortContext != catalogContext) return false;
        if (key.plainSource()) return key.source.shownLine() == catalogSource;
        return compareBytes(key.sourceShown(), TextPieces({catalogSource}, false)) == 0;
    }
    std::string context;
    key.context(context);
    return compareBytes(TextPieces({context}, !key.objectAsItIs), TextPieces({catalogContext}, false)) == 0 &&
           compareBytes(key.sourceShown(), TextPieces({catalogSource}, false)) == 0;
}

}  // namespace unitnames
