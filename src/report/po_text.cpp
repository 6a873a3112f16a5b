#include "report/po_text.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "report/utf8.h"

namespace unitnames {

namespace {

using namespace std::string_view_literals;

// gettext's separator of a message's context from the message.
constexpr char kContextSeparator = '\x04';

constexpr std::uint64_t kOnes = 0x0101010101010101u;
constexpr std::uint64_t kHighBits = 0x8080808080808080u;

std::uint64_t loadWord(const char* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, 8);
    return word;
}

// A high bit in each byte of `word` that is zero.
std::uint64_t zeroBytes(std::uint64_t word) {
    return (word - kOnes) & ~word & kHighBits;
}

// The length of the sequence at the start of `bytes` (not empty) that shows
// as it is, or 0 with `replaced` the bytes that one U+FFFD stands for.
std::size_t shownSequence(std::string_view bytes, std::size_t& replaced) {
    const auto c = static_cast<unsigned char>(bytes[0]);
    if (c == kContextSeparator) {
        replaced = 1;
        return 0;
    }
    return c < 0x80 ? 1 : utf8SequenceLength(bytes, replaced);
}

// Appends `bytes` as the inside of a PO string (see appendPoString).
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
            while (at < limit && isPlain(*at)) ++at;
            if (at == end) break;
            if (at >= limit) {
                // A sequence of several bytes may pass the slice's end.
                out.append(run, static_cast<std::size_t>(at - run));
                run = at;
                output_.flushIfLong();
                continue;
            }
            std::size_t replaced = 0;
            const std::size_t length = shownSequence({at, static_cast<std::size_t>(end - at)}, replaced);
            const auto c = static_cast<unsigned char>(*at);
            if (c >= 0x80 || c == kContextSeparator) {
                if (length != 0) {
                    at += length;
                    continue;
                }
                out.append(run, static_cast<std::size_t>(at - run)).append(kReplacementCharacter);
                at += replaced;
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
        const std::uint64_t word = loadWord(bytes);
        const std::uint64_t below = (word - 0x20 * kOnes) & ~word & kHighBits;  // a byte under 0x20
        return (below | (word & kHighBits) | zeroBytes(word ^ (0x7F * kOnes)) | zeroBytes(word ^ ('"' * kOnes)) |
                zeroBytes(word ^ ('\\' * kOnes))) == 0;
    }

    ReportOutput& output_;
    bool breakPending_ = false;
};

// Where the first line feed of `bytes` stands; their size when none does.
// Most texts are a name of a few words, for which a search of the library's
// costs more than the name: eight bytes at a time.
std::size_t findLineFeed(std::string_view bytes) {
    if (bytes.size() >= 256) return std::min(bytes.find('\n'), bytes.size());
    std::size_t at = 0;
    for (; at + 8 <= bytes.size(); at += 8) {
        const std::uint64_t lineFeeds = zeroBytes(loadWord(bytes.data() + at) ^ ('\n' * kOnes));
        if (lineFeeds != 0) return at + static_cast<std::size_t>(std::countr_zero(lineFeeds)) / 8;
    }
    for (; at < bytes.size() && bytes[at] != '\n'; ++at) {
    }
    return at;
}

}  // namespace

bool shownAsItIs(std::string_view bytes) {
    return isValidUtf8(bytes) && bytes.find(kContextSeparator) == std::string_view::npos;
}

bool shownAsItIs(const TriggerString& text) {
    bool asItIs = true;
    forEachLine(text.text, text.linesJoined, [&](std::string_view line) { asItIs = asItIs && shownAsItIs(line); },
                [] {});
    return asItIs;
}

std::string_view TextPieces::next() {
    if (rest_.empty()) return {};
    if (joined_ && rest_.front() == '\n') {
        rest_.remove_prefix(1);
        return "\r\n"sv;
    }
    std::size_t at = joined_ ? std::min(rest_.find('\n'), rest_.size()) : rest_.size();
    if (asShown_) {
        // Up to the first sequence that shows replaced; that one alone.
        const std::size_t lineEnd = at;
        for (at = 0; at < lineEnd;) {
            std::size_t replaced = 0;
            const std::size_t length = shownSequence(rest_.substr(at, lineEnd - at), replaced);
            if (length != 0) {
                at += length;
                continue;
            }
            if (at == 0) {
                rest_.remove_prefix(replaced);
                return kReplacementCharacter;
            }
            break;
        }
    }
    const std::string_view piece = rest_.substr(0, at);
    rest_.remove_prefix(at);
    return piece;
}

int compareBytes(TextPieces a, TextPieces b) {
    std::string_view pieceA = a.next();
    std::string_view pieceB = b.next();
    while (!pieceA.empty() && !pieceB.empty()) {
        const std::size_t common = std::min(pieceA.size(), pieceB.size());
        if (const int order = pieceA.substr(0, common).compare(pieceB.substr(0, common)); order != 0) return order;
        pieceA.remove_prefix(common);
        pieceB.remove_prefix(common);
        if (pieceA.empty()) pieceA = a.next();
        if (pieceB.empty()) pieceB = b.next();
    }
    return pieceA.empty() ? (pieceB.empty() ? 0 : -1) : 1;
}

void appendPoString(ReportOutput& output, std::string_view keyword, const TriggerString& text) {
    const std::size_t lineFeed = findLineFeed(text.text);
    const bool severalLines = lineFeed + 1 < text.text.size();
    output.buffer().append(keyword).append(severalLines ? " \"\"\n\""sv : " \""sv);
    PoStringWriter writer(output);
    forEachLine(text.text, text.linesJoined, [&](std::string_view line) { writer.append(line); },
                [&] { writer.append("\r\n"sv); });
    output.buffer().append("\"\n"sv);
}

}  // namespace unitnames
