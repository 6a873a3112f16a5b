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

    // Room for the index of a typical file, where a string takes more than 16
    // bytes: growing it would copy it and touch its pages again. What it does
    // not use is never touched.
    entries_.reserve(wholeText.size() / 16);

    std::string_view idText;
    bool inBlock = false;
    // The open block's lines, as they stand in the file: from the start of
    // the first to the end of the last.
    std::string_view firstLine;
    std::string_view lastLine;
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
                idText = line.size() > kIdTextOffset ? line.substr(kIdTextOffset) : std::string_view{};
            } else if (line.starts_with('{')) {
                inBlock = true;
                lineCount = 0;
            }
        } else if (line.starts_with('}')) {
            // A block without lines stores nothing and keeps an earlier text.
            if (lineCount > 0) {
                const std::size_t offset = static_cast<std::size_t>(firstLine.data() - fileText_.data());
                store(parseTriggerStringNumber(idText), offset,
                      static_cast<std::size_t>(lastLine.data() + lastLine.size() - firstLine.data()), lineCount > 1);
            }
            inBlock = false;
        } else {
            if (++lineCount == 1) firstLine = line;
            lastLine = line;
        }
    }
    // A block still open at the end is dropped.

    // Ids mostly come in ascending order already. Of several texts stored
    // under one number the last wins: a stable sort keeps them in file order.
    const auto byNumber = [](const Entry& a, const Entry& b) { return a.number < b.number; };
    if (!std::is_sorted(entries_.begin(), entries_.end(), byNumber)) {
        std::stable_sort(entries_.begin(), entries_.end(), byNumber);
    }
    const auto sameNumber = [](const Entry& a, const Entry& b) { return a.number == b.number; };
    if (std::adjacent_find(entries_.begin(), entries_.end(), sameNumber) != entries_.end()) {
        decltype(entries_) lastOfEach;
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            if (i + 1 == entries_.size() || entries_[i + 1].number != entries_[i].number) {
                lastOfEach.push_back(entries_[i]);
            }
        }
        entries_ = std::move(lastOfEach);
    }
}

void TriggerStringTable::store(std::int32_t number, std::size_t offset, std::size_t length, bool linesJoined) {
    // Cut before the first zero byte: joining the lines puts nothing before it.
    if (hasZeroBytes_) length = std::min(length, fileText_.substr(offset, length).find('\0'));
    // Only a block from a file of several GiB could be this long.
    if (length > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("trigger string over 4 GiB");
    entries_.push_back({number, static_cast<std::uint32_t>(length), offset, linesJoined});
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

TriggerString TriggerStringTable::entry(std::int32_t number) const {
    if (entries_.empty()) return {};
    // Numbers usually run without gaps from the first one: try the place the
    // number would have then, and search only when it is not there.
    const Entry* found = nullptr;
    const std::int64_t guess = std::int64_t{number} - entries_.front().number;
    if (guess >= 0 && guess < static_cast<std::int64_t>(entries_.size()) && entries_[guess].number == number) {
        found = &entries_[guess];
    } else {
        const auto at = std::lower_bound(entries_.begin(), entries_.end(), number,
                                         [](const Entry& entry, std::int32_t n) { return entry.number < n; });
        if (at == entries_.end() || at->number != number) return {};
        found = &*at;
    }
    return {fileText_.substr(found->offset, found->length), found->joined != 0};
}

TriggerString resolveTriggerString(std::string_view reference, const TriggerStringTable& table) {
    reference.remove_prefix(std::min(reference.size(), kTriggerStringPrefix.size()));
    return table.entry(parseTriggerStringNumber(reference));
}

}  // namespace unitnames
