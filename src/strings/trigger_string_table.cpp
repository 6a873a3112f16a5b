#include "strings/trigger_string_table.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <stdexcept>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace unitnames {

namespace {

// Index entries are folded first when there are this many, then whenever
// their number has doubled since.
constexpr std::size_t kFirstCompaction = std::size_t{1} << 20;

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kIdLinePrefix = "STRING";
// An id line is "STRING", one separator byte of any value, then the id text.
constexpr std::size_t kIdTextOffset = kIdLinePrefix.size() + 1;
// The lines of a block are stored joined by CR LF, whatever the file used.
constexpr std::string_view kBodyLineJoin = "\r\n";

// Finds the line feeds of a text in order. Lines of these files are short,
// a few to a few dozen bytes: a library search per line costs more than the
// line. This one marks the line feeds of 64 bytes at a time and hands them
// out one by one.
class LineFeedFinder {
public:
    explicit LineFeedFinder(std::string_view text) : text_(text) {}

    // The position of the first line feed at or after `from`, or the size of
    // the text when there is none.
    std::size_t next(std::size_t from) {
        while (from < text_.size()) {
            if (!loaded_ || from < windowStart_ || from >= windowStart_ + 64) load(from);
            const std::uint64_t ahead = lineFeeds_ >> (from - windowStart_);
            if (ahead != 0) return from + static_cast<std::size_t>(std::countr_zero(ahead));
            from = windowStart_ + 64;
        }
        return text_.size();
    }

private:
    void load(std::size_t start) {
        loaded_ = true;
        windowStart_ = start;
        lineFeeds_ = 0;
        const char* bytes = text_.data() + start;
        const std::size_t available = text_.size() - start;
#ifdef __SSE2__
        if (available >= 64) {
            const __m128i lineFeed = _mm_set1_epi8('\n');
            for (int part = 0; part < 4; ++part) {
                const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * part));
                const auto hits = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, lineFeed)));
                lineFeeds_ |= std::uint64_t{hits} << (16 * part);
            }
            return;
        }
#endif
        for (std::size_t i = 0; i < std::min<std::size_t>(available, 64); ++i) {
            if (bytes[i] == '\n') lineFeeds_ |= std::uint64_t{1} << i;
        }
    }

    std::string_view text_;
    std::size_t windowStart_ = 0;
    std::uint64_t lineFeeds_ = 0;
    bool loaded_ = false;
};

bool isAtoiSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

std::int32_t parseTriggerStringNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && isAtoiSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Accumulate the magnitude toward the sign's own end of the range; once
    // it is passed, further digits cannot bring it back.
    constexpr std::int64_t kMaxMagnitude = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    std::int64_t magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        magnitude = std::min(magnitude * 10 + (text[i] - '0'), kMaxMagnitude);
    }
    if (negative) return static_cast<std::int32_t>(-magnitude);
    return static_cast<std::int32_t>(std::min<std::int64_t>(magnitude, kMaxMagnitude - 1));
}

TriggerStringTable::TriggerStringTable(ByteBuffer file)
    : TriggerStringTable(std::make_shared<ArrivingBuffer>(std::move(file), ArrivingBuffer::Arrival::kComplete)) {}

TriggerStringTable::TriggerStringTable(std::shared_ptr<const ArrivingBuffer> file)
    : file_(std::move(file)), fileText_(file_->view()) {
    // The bytes that have arrived so far; more may come while the parse runs.
    std::size_t arrived = 0;
    const auto awaitMore = [&] {
        const std::size_t before = arrived;
        arrived = file_->waitBeyond(arrived);
        // Stored texts end before their first zero byte; most files hold none.
        if (!hasZeroBytes_) hasZeroBytes_ = fileText_.substr(before, arrived - before).find('\0') != std::string_view::npos;
        return arrived > before;
    };
    awaitMore();
    // Editors commonly save the file with a UTF-8 byte-order mark; left in
    // place it would hide the first id line.
    while (arrived < kUtf8ByteOrderMark.size() && awaitMore()) {
    }
    const std::size_t textStart = arrived >= kUtf8ByteOrderMark.size() && fileText_.starts_with(kUtf8ByteOrderMark)
                                      ? kUtf8ByteOrderMark.size()
                                      : 0;
    const std::string_view wholeText = fileText_.substr(textStart);
    std::string_view text = wholeText.substr(0, arrived - textStart);

    // Room for as many entries as the text can need, so that the index never
    // grows by copying: pages it does not use are never touched.
    entries_.reserve(static_cast<std::size_t>(indexBytesBound(fileText_.size()) / sizeof(Entry)));
    nextCompaction_ = kFirstCompaction;
    recentEntries_.fill(kNoEntry);

    std::string_view idText;
    // Whether the number of the last id line is noted: each is read once,
    // when a block is stored under it, or when the next id line comes.
    bool idNoted = true;
    const auto noteId = [&](std::int32_t number) {
        if (!highestIdNumber_ || number > *highestIdNumber_) highestIdNumber_ = number;
        idNoted = true;
        return number;
    };
    bool inBlock = false;
    // Where the open block's opening line and first line start, and how
    // many lines it has.
    std::size_t openedAt = 0;
    std::size_t firstLine = 0;
    std::size_t lineCount = 0;
    // Lines end at LF only; a CR before it stays part of the line.
    LineFeedFinder lineFeeds(text);
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t end = lineFeeds.next(start);
        // A line that runs to the end of what has arrived may go on in what
        // is still to come.
        while (end == text.size() && awaitMore()) {
            text = wholeText.substr(0, arrived - textStart);
            lineFeeds = LineFeedFinder(text);
            end = lineFeeds.next(end);
        }
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;

        if (!inBlock) {
            if (line.starts_with(kIdLinePrefix)) {
                if (!idNoted) noteId(parseTriggerStringNumber(idText));
                idText = line.size() > kIdTextOffset ? line.substr(kIdTextOffset) : std::string_view{};
                idNoted = false;
            } else if (line.starts_with('{')) {
                inBlock = true;
                lineCount = 0;
                openedAt = static_cast<std::size_t>(line.data() - fileText_.data());
            }
        } else if (line.starts_with('}')) {
            // A block without lines stores nothing and keeps an earlier text.
            if (lineCount > 0) store(noteId(parseTriggerStringNumber(idText)), firstLine);
            inBlock = false;
        } else if (++lineCount == 1) {
            firstLine = static_cast<std::size_t>(line.data() - fileText_.data());
        }
    }
    if (!idNoted) noteId(parseTriggerStringNumber(idText));
    // A block still open at the end is dropped.
    if (inBlock) unclosedBlock_ = openedAt;
    compact();
}

std::uint64_t TriggerStringTable::indexBytesBound(std::uint64_t textSize) {
    // A block is stored under a new entry only when an id line came since
    // the block stored before it: "STRING" and a line feed, then at least
    // "{", a line feed, one line (an empty one is a line feed) and "}", 11
    // bytes in all. A block without an id line of its own has the number of
    // the block stored before it, whose entry it replaces (see store).
    constexpr std::uint64_t kLeastBytesPerEntry = 11;
    return (textSize / kLeastBytesPerEntry + 2) * sizeof(Entry);
}

TriggerStringTable::Entry TriggerStringTable::makeEntry(std::int32_t number, std::size_t offset) {
    // The sign bit flipped: the unsigned order of entries is the signed order
    // of their numbers.
    return std::uint64_t{static_cast<std::uint32_t>(number) ^ 0x80000000u} << 32 | offset;
}

std::int32_t TriggerStringTable::numberOf(Entry entry) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(entry >> 32) ^ 0x80000000u);
}

void TriggerStringTable::store(std::int32_t number, std::size_t offset) {
    // A member is at most 256 MiB: its offsets fit the entry's low half with
    // room to spare.
    if (offset > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("trigger strings over 4 GiB");
    // A number stored lately has its entry replaced where it stands: the
    // number of the block stored last always, and those of blocks that
    // repeat a few numbers again and again mostly.
    std::uint32_t& recent = recentEntries_[static_cast<std::uint32_t>(number) % recentEntries_.size()];
    if (recent < entries_.size() && numberOf(entries_[recent]) == number) {
        entries_[recent] = makeEntry(number, offset);
        return;
    }
    // Others that repeat are folded as the index fills, so that it holds
    // about one entry per number.
    if (entries_.size() == nextCompaction_) {
        compact();
        recentEntries_.fill(kNoEntry);
        nextCompaction_ = std::max(kFirstCompaction, 2 * entries_.size());
    }
    recent = static_cast<std::uint32_t>(entries_.size());
    if (!entries_.empty() && numberOf(entries_.back()) >= number) ascending_ = false;
    entries_.push_back(makeEntry(number, offset));
}

void TriggerStringTable::compact() {
    // Ids mostly come in ascending order already, each once: then there is
    // nothing to do. Sorted in place: no second array of the index's size.
    if (ascending_) return;
    ascending_ = true;
    std::sort(entries_.begin(), entries_.end());
    const auto last = std::unique(entries_.rbegin(), entries_.rend(), [](Entry a, Entry b) {
        return numberOf(a) == numberOf(b);
    });
    // The last of each number's entries were kept, gathered at the back.
    const auto kept = static_cast<std::size_t>(last - entries_.rbegin());
    if (kept == entries_.size()) return;
    std::move(entries_.end() - static_cast<std::ptrdiff_t>(kept), entries_.end(), entries_.begin());
    entries_.resize(kept);
}

std::string TriggerString::str() const {
    if (!linesJoined) return std::string(text);
    std::string joined;
    joined.reserve(text.size() + text.size() / 8);
    std::string_view rest = text;
    for (std::size_t lf; (lf = rest.find('\n')) != std::string_view::npos; rest.remove_prefix(lf + 1)) {
        joined.append(rest.substr(0, lf)).append(kBodyLineJoin);
    }
    return joined.append(rest);
}

std::string TriggerString::shown() const {
    std::string text;
    forEachShownLine([&](std::string_view line) { text.append(line); }, [&] { text.push_back('\n'); });
    return text;
}

std::optional<std::size_t> TriggerStringTable::placeOf(std::int32_t number) const {
    if (entries_.empty()) return std::nullopt;
    // Numbers usually run without gaps from the first one: try the place the
    // number would have then, and search only when it is not there.
    const std::int64_t guess = std::int64_t{number} - numberOf(entries_.front());
    if (guess >= 0 && guess < static_cast<std::int64_t>(entries_.size()) && numberOf(entries_[guess]) == number) {
        return static_cast<std::size_t>(guess);
    }
    const auto at = std::lower_bound(entries_.begin(), entries_.end(), makeEntry(number, 0));
    if (at == entries_.end() || numberOf(*at) != number) return std::nullopt;
    return static_cast<std::size_t>(at - entries_.begin());
}

std::optional<std::size_t> TriggerStringTable::offsetOf(std::int32_t number) const {
    const std::optional<std::size_t> place = placeOf(number);
    if (!place) return std::nullopt;
    return static_cast<std::size_t>(entries_[*place] & 0xFFFFFFFFu);
}

std::optional<TriggerStringTable::BlockLines> TriggerStringTable::blockLines(std::int32_t number) const {
    const std::optional<std::size_t> offset = offsetOf(number);
    if (!offset) return std::nullopt;
    // A stored block was closed: by the first line after its first that
    // begins with "}".
    for (std::size_t lineStart = *offset;;) {
        const std::size_t lineFeed = fileText_.find('\n', lineStart);
        if (lineFeed == std::string_view::npos) return BlockLines{*offset, fileText_.size()};
        if (lineFeed + 1 < fileText_.size() && fileText_[lineFeed + 1] == '}') return BlockLines{*offset, lineFeed + 1};
        lineStart = lineFeed + 1;
    }
}

std::optional<TriggerString> TriggerStringTable::find(std::int32_t number) const {
    const std::optional<std::size_t> start = offsetOf(number);
    if (!start) return std::nullopt;
    return textFrom(*start);
}

TriggerString TriggerStringTable::textFrom(std::size_t offset) const {
    // The text runs to the line feed before the line that closed its block:
    // the first line after its first that begins with "}". A line feed
    // before that one joins two of its lines. It is cut before its first
    // zero byte (joining the lines puts nothing before it), and the search
    // stops there: a lookup never reads further than the text it gives.
    bool linesJoined = false;
    for (std::size_t lineStart = offset;;) {
        const std::size_t lineFeed = fileText_.find('\n', lineStart);
        const std::size_t lineEnd = lineFeed == std::string_view::npos ? fileText_.size() : lineFeed;
        if (hasZeroBytes_) {
            const std::size_t zero = fileText_.substr(0, lineEnd).find('\0', lineStart);
            if (zero != std::string_view::npos) {
                return TriggerString{fileText_.substr(offset, zero - offset), linesJoined, false};
            }
        }
        // The last line of the file cannot be inside a stored block.
        if (lineFeed == std::string_view::npos || lineFeed + 1 == fileText_.size() || fileText_[lineFeed + 1] == '}') {
            return TriggerString{fileText_.substr(offset, lineEnd - offset), linesJoined,
                                 lineFeed != std::string_view::npos};
        }
        linesJoined = true;
        lineStart = lineFeed + 1;
    }
}

std::int32_t triggerStringReferenceNumber(std::string_view reference) {
    reference.remove_prefix(std::min(reference.size(), kTriggerStringPrefix.size()));
    return parseTriggerStringNumber(reference);
}

TriggerString resolveTriggerString(std::string_view reference, const TriggerStringTable& table) {
    return table.entry(triggerStringReferenceNumber(reference));
}

}  // namespace unitnames
