#include "catalog/po_text.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

// Whether none of eight bytes is written other than as it is in a PO
// string: a control byte, one outside ASCII, a double quote or a backslash.
bool plainWord(std::uint64_t word) {
    const std::uint64_t below = (word - 0x20 * kOnes) & ~word & kHighBits;  // a byte under 0x20
    return (below | (word & kHighBits) | zeroBytes(word ^ (0x7F * kOnes)) | zeroBytes(word ^ ('"' * kOnes)) |
            zeroBytes(word ^ ('\\' * kOnes))) == 0;
}
// Whether none of eight bytes is outside ASCII or gettext's separator.
bool asciiWord(std::uint64_t word) {
    return ((word & kHighBits) | zeroBytes(word ^ (kContextSeparator * kOnes))) == 0;
}

// Whether every byte of `bytes` passes `word`'s test, eight at a time: the
// last eight overlap those before where the size is not a multiple.
template <typename WordTest>
bool allWords(std::string_view bytes, WordTest word) {
    if (bytes.size() < 8) {
        std::uint64_t padded = 0x2020202020202020u;  // blanks pass both tests
        if (!bytes.empty()) std::memcpy(&padded, bytes.data(), bytes.size());
        return word(padded);
    }
    std::size_t at = 0;
    for (; at + 8 <= bytes.size(); at += 8) {
        if (!word(loadWord(bytes.data() + at))) return false;
    }
    return at == bytes.size() || word(loadWord(bytes.data() + bytes.size() - 8));
}

// How many bytes at the start of `bytes` are written as they are in a PO
// string: no control byte, nothing outside ASCII, no double quote or
// backslash. Names are mostly such bytes: sixteen at a time.
std::size_t plainPrefix(std::string_view bytes) {
    std::size_t at = 0;
#ifdef __SSE2__
    const __m128i space = _mm_set1_epi8(0x20);
    const __m128i del = _mm_set1_epi8(0x7F);
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    for (; at + 16 <= bytes.size(); at += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + at));
        // Compared as signed bytes, those outside ASCII are below the blank.
        const __m128i special =
            _mm_or_si128(_mm_or_si128(_mm_cmplt_epi8(chunk, space), _mm_cmpeq_epi8(chunk, del)),
                         _mm_or_si128(_mm_cmpeq_epi8(chunk, quote), _mm_cmpeq_epi8(chunk, backslash)));
        const auto mask = static_cast<unsigned>(_mm_movemask_epi8(special));
        if (mask != 0) return at + static_cast<std::size_t>(std::countr_zero(mask));
    }
#endif
    for (; at + 8 <= bytes.size() && plainWord(loadWord(bytes.data() + at)); at += 8) {
    }
    for (; at < bytes.size(); ++at) {
        const auto c = static_cast<unsigned char>(bytes[at]);
        if (c < 0x20 || c >= 0x7F || c == '"' || c == '\\') break;
    }
    return at;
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
            if (at < limit) at += plainPrefix({at, static_cast<std::size_t>(limit - at)});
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
    ReportOutput& output_;
    bool breakPending_ = false;
};

// Whether a text as the map shows it has a line feed before its last byte:
// gettext's tools then begin its string with an empty one, and go on on a
// line of its own after each line feed.
bool lineFeedBeforeLastByte(const TriggerString& text) {
    TextPieces pieces(text, false);
    bool lineFeedSeen = false;
    for (std::string_view piece; !(piece = pieces.next()).empty();) {
        if (lineFeedSeen) return true;
        const std::size_t lineFeed = piece.find('\n');
        if (lineFeed == std::string_view::npos) continue;
        if (lineFeed + 1 < piece.size()) return true;
        lineFeedSeen = true;
    }
    return false;
}

}  // namespace

bool shownAsItIs(std::string_view bytes) {
    // Most names are ASCII.
    return allWords(bytes, asciiWord) ||
           (isValidUtf8(bytes) && bytes.find(kContextSeparator) == std::string_view::npos);
}

bool shownAsItIs(const TriggerString& text) {
    bool asItIs = true;
    text.forEachShownLine([&](std::string_view line) { asItIs = asItIs && shownAsItIs(line); }, [] {});
    return asItIs;
}

std::string_view TextPieces::next() {
    if (!lineEndCrsDropped_) return nextShown();
    static constexpr std::string_view kCrs = "\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r\r";
    while (true) {
        if (piece_.empty()) {
            piece_ = nextShown();
            if (piece_.empty()) return {};  // the CRs that end the text go
        }
        if (crs_ > 0 && piece_.front() == '\n') crs_ = 0;  // they end a line: they go
        if (crs_ > 0 && piece_.front() != '\r') {
            // Something else follows them: they stay.
            const std::size_t count = std::min(crs_, kCrs.size());
            crs_ -= count;
            return kCrs.substr(0, count);
        }
        const std::size_t cr = piece_.find('\r');
        if (cr != 0) {
            const std::string_view piece = piece_.substr(0, cr);
            piece_.remove_prefix(piece.size());
            return piece;
        }
        // A run of CRs, held until what follows it is known.
        std::size_t run = 0;
        while (run < piece_.size() && piece_[run] == '\r') ++run;
        crs_ += run;
        piece_.remove_prefix(run);
    }
}

std::string_view TextPieces::nextShown() {
    while (line_.empty()) {
        const std::optional<std::string_view> line = lines_.next();
        if (!line) return {};
        line_ = *line;
        if (begun_) return "\n"sv;
        begun_ = true;
    }
    std::size_t at = line_.size();
    if (asShown_) {
        // Up to the first sequence that shows replaced; that one alone.
        for (at = 0; at < line_.size();) {
            std::size_t replaced = 0;
            const std::size_t length = shownSequence(line_.substr(at), replaced);
            if (length != 0) {
                at += length;
                continue;
            }
            if (at == 0) {
                line_.remove_prefix(replaced);
                return kReplacementCharacter;
            }
            break;
        }
    }
    const std::string_view piece = line_.substr(0, at);
    line_.remove_prefix(at);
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
    // Most texts are a line of plain bytes: in one piece.
    if (!text.linesJoined && text.text.size() <= ReportOutput::kSlice) {
        std::string_view line = text.shownLine();
        // A CR that the map shows (one of literal text, or alone in a line)
        // is escaped before the closing quote.
        const bool endsInCr = line.ends_with('\r');
        if (endsInCr) line.remove_suffix(1);
        if (allWords(line, plainWord)) {
            // `keyword "<line>"`, and the CR's escape before the quote.
            const std::string_view end = endsInCr ? "\\r\"\n"sv : "\"\n"sv;
            std::string& out = output.buffer();
            const std::size_t at = out.size();
            out.resize(at + keyword.size() + 2 + line.size() + end.size());
            char* to = out.data() + at;
            std::memcpy(to, keyword.data(), keyword.size());
            to += keyword.size();
            *to++ = ' ';
            *to++ = '"';
            if (!line.empty()) std::memcpy(to, line.data(), line.size());
            std::memcpy(to + line.size(), end.data(), end.size());
            return;
        }
    }
    output.buffer().append(keyword).append(lineFeedBeforeLastByte(text) ? " \"\"\n\""sv : " \""sv);
    PoStringWriter writer(output);
    text.forEachShownLine([&](std::string_view line) { writer.append(line); }, [&] { writer.append("\n"sv); });
    output.buffer().append("\"\n"sv);
}

}  // namespace unitnames
