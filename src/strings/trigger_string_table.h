// The map's trigger strings ("war3map.wts"), each text under its number, and
// the resolution of "TRIGSTR_<number>" references into them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/arriving_buffer.h"
#include "common/byte_buffer.h"
#include "common/large_allocation.h"

namespace unitnames {

// Reads an optionally signed decimal number the way the C library's atoi
// does (leading white space, a sign, digits up to the first non-digit, 0 when
// there are none), except that a value beyond the 32-bit range saturates to
// its nearest end instead of being undefined. Ids and references both go
// through it, so a reference always finds the text stored under its digits.
std::int32_t parseTriggerStringNumber(std::string_view text);

// A stored text, as a view into the trigger-string text, so that no text is
// ever copied. The view holds a block's lines as they stand in the file, one
// line feed between each two (a line holds none), each line with its own CR
// where the file's lines end in CR LF. Two forms are read from it:
//
// - as the table holds it, which the text report keeps byte for byte: the
//   lines joined by CR LF, each line as read, its CR included;
// - as the map shows it: each line without the CR of its CR LF line end, the
//   lines joined by a line feed.
//
// A literal text of object data, given as a TriggerString, is the same in
// both: its bytes.
struct TriggerString {
    std::string_view text;
    // Whether the view holds several lines, whose line feeds stand for the
    // joins between them.
    bool linesJoined = false;
    // Whether the text's last line ended in the file with a line feed (every
    // block's text but one cut before a zero byte): a CR at its end belongs
    // to the line end. Every line before it ended so.
    bool lineEnded = false;

    // The text as the table holds it, its lines joined by CR LF.
    std::string str() const;
    // The text as the map shows it.
    std::string shown() const;

    // The lines of the text as the map shows it, one at a time: at least
    // one; a line feed stands between each two.
    class ShownLines {
    public:
        explicit ShownLines(const TriggerString& text)
            : rest_(text.text), joined_(text.linesJoined), lineEnded_(text.lineEnded) {}
        // The next line; nothing after the last.
        std::optional<std::string_view> next() {
            if (done_) return std::nullopt;
            std::string_view line = rest_;
            const std::size_t lineFeed = joined_ ? rest_.find('\n') : std::string_view::npos;
            if (lineFeed != std::string_view::npos) {
                line = rest_.substr(0, lineFeed);
                rest_.remove_prefix(lineFeed + 1);
            } else {
                done_ = true;
            }
            // Every line but the last ended with a line feed.
            if ((!done_ || lineEnded_) && line.ends_with('\r')) line.remove_suffix(1);
            return line;
        }

    private:
        std::string_view rest_;
        bool joined_;
        bool lineEnded_;
        bool done_ = false;
    };

    // Calls `each(line)` for each line of the text as the map shows it, and
    // `join()` between two: the pieces and joins, a line feed each, make the
    // text as the map shows it.
    template <typename Each, typename Join>
    void forEachShownLine(Each each, Join join) const {
        ShownLines lines(*this);
        each(*lines.next());
        while (const std::optional<std::string_view> line = lines.next()) {
            join();
            each(*line);
        }
    }
    // A text of one line as the map shows it (linesJoined false).
    std::string_view shownLine() const {
        return lineEnded && text.ends_with('\r') ? text.substr(0, text.size() - 1) : text;
    }
    // Whether the map shows nothing of it (a text of several lines shows
    // the line feed between them).
    bool showsEmpty() const { return !linesJoined && shownLine().empty(); }
};

// The table is filled completely while it is constructed and afterwards only
// looked up. Texts are raw bytes: no character-set conversion anywhere.
class TriggerStringTable {
public:
    // Parses the whole trigger-string text. Lines it does not recognise are
    // passed over; nothing in the text can make construction fail. The table
    // keeps the text: every stored text is a span of it.
    explicit TriggerStringTable(ByteBuffer text);
    // The same over a text that may still be arriving: the parse reads it as
    // it comes and returns once it is complete.
    explicit TriggerStringTable(std::shared_ptr<const ArrivingBuffer> text);
    explicit TriggerStringTable(std::string_view text) : TriggerStringTable(ByteBuffer::copyOf(text)) {}

    // The text under `number`; nothing when nothing was stored under it.
    // The view stays valid as long as the table.
    std::optional<TriggerString> find(std::int32_t number) const;
    // The same, empty when nothing was stored under it.
    TriggerString entry(std::int32_t number) const { return find(number).value_or(TriggerString{}); }

    // The numbers stored, each once, by their place in ascending order:
    // how many, which is at a place, the place of one, and its text.
    std::size_t size() const { return entries_.size(); }
    std::int32_t numberAt(std::size_t place) const { return numberOf(entries_[place]); }
    std::optional<std::size_t> placeOf(std::int32_t number) const;
    TriggerString textAt(std::size_t place) const { return textFrom(static_cast<std::size_t>(entries_[place] & 0xFFFFFFFFu)); }

    // Where the block whose text is stored under `number` holds its lines in
    // the file: from the start of its first line to the start of the line
    // that closed it; nothing when nothing was stored under it.
    struct BlockLines {
        std::size_t begin;
        std::size_t end;
    };
    std::optional<BlockLines> blockLines(std::int32_t number) const;
    // The whole file, as it was read.
    std::string_view file() const { return fileText_; }
    // Where the line that opened a block still open at the end of the file
    // begins (the block is dropped); nothing when every block was closed.
    std::optional<std::size_t> unclosedBlock() const { return unclosedBlock_; }
    // The highest number that an id line names, whether a block is stored
    // under it or not; nothing for a table without one.
    std::optional<std::int32_t> highestIdNumber() const { return highestIdNumber_; }

    // The most memory the index of a trigger-string text of `textSize`
    // bytes can take, whatever the text holds.
    static std::uint64_t indexBytesBound(std::uint64_t textSize);
    // The most memory a table of such a text takes besides the text: its
    // index, and what it holds whatever the text (a run may build one for
    // each language).
    static std::uint64_t memoryBound(std::uint64_t textSize) {
        return indexBytesBound(textSize) + sizeof(TriggerStringTable);
    }

private:
    // Maps hold up to hundreds of thousands of strings, so no text gets an
    // allocation of its own: a text is the span of the file that its block's
    // lines take, from the start of its first line to the line feed before
    // the closing "}" line, and the index keeps only where it starts. One
    // entry of 8 bytes per number: the number in the high half, so that
    // entries sort by number, and the text's offset in the low half, so that
    // of several texts stored under one number the last in the file sorts
    // last.
    using Entry = std::uint64_t;
    static Entry makeEntry(std::int32_t number, std::size_t offset);
    // Where the text under `number` starts in the file.
    std::optional<std::size_t> offsetOf(std::int32_t number) const;
    // The text that starts at `offset`.
    TriggerString textFrom(std::size_t offset) const;
    static std::int32_t numberOf(Entry entry);
    void store(std::int32_t number, std::size_t offset);
    // Sorts the index by number and keeps the last text stored under each.
    void compact();

    std::shared_ptr<const ArrivingBuffer> file_;
    std::string_view fileText_;  // all of it, once the constructor returns
    bool hasZeroBytes_ = false;
    std::optional<std::size_t> unclosedBlock_;
    std::optional<std::int32_t> highestIdNumber_;
    std::vector<Entry, LargeAllocator<Entry>> entries_;
    std::size_t nextCompaction_ = 0;
    bool ascending_ = true;  // every entry's number above the one before it
    // Where the entries of numbers stored lately stand, by number.
    static constexpr std::uint32_t kNoEntry = 0xFFFFFFFF;
    std::array<std::uint32_t, 4096> recentEntries_;
};

inline constexpr std::string_view kTriggerStringPrefix = "TRIGSTR_";

// The number that a "TRIGSTR_<number>" reference names. `reference` must
// begin with kTriggerStringPrefix.
std::int32_t triggerStringReferenceNumber(std::string_view reference);

// The text that a "TRIGSTR_<number>" reference names; empty when nothing was
// stored under that number. `reference` must begin with kTriggerStringPrefix.
TriggerString resolveTriggerString(std::string_view reference, const TriggerStringTable& table);

}  // namespace unitnames
