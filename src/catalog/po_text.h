// Texts as a gettext catalog holds them. A catalog is UTF-8 text, and gettext
// takes the byte 0x04 for its separator of context and message: bytes that
// are not UTF-8, and that one, show as U+FFFD. A trigger string is as the map
// shows it: a block's lines without the CR of their CR LF line ends, joined
// by a line feed.
#pragma once

#include <cstddef>
#include <string_view>

#include "report/report_output.h"
#include "strings/trigger_string_table.h"

namespace unitnames {

// Whether every byte of `bytes` shows as it is.
bool shownAsItIs(std::string_view bytes);
bool shownAsItIs(const TriggerString& text);

// The bytes of a text as the map shows it, a piece at a time, and,
// `asShown`, U+FFFD for each sequence that a catalog cannot show. With
// `lineEndCrsDropped`, as a catalog's source texts and translations are read
// and matched: without any CR directly before a line feed or at the end (a
// run of them), which catalogs of earlier versions wrote for the line ends of
// tables whose lines end in CR LF. Nothing is copied: the pieces are views
// of the text, or of constants.
class TextPieces {
public:
    TextPieces(const TriggerString& text, bool asShown, bool lineEndCrsDropped = false)
        : lines_(text), asShown_(asShown), lineEndCrsDropped_(lineEndCrsDropped) {}

    // The next piece; empty at the end.
    std::string_view next();

private:
    // The next piece of the text as shown.
    std::string_view nextShown();

    TriggerString::ShownLines lines_;
    std::string_view line_;  // what is left of the line being passed on
    bool begun_ = false;     // whether a line was taken: a line feed goes before the next
    bool asShown_;
    bool lineEndCrsDropped_;
    // With lineEndCrsDropped_: what is left of the piece being passed on,
    // and how many CRs before it wait to be told whether a line feed or the
    // end follows them.
    std::string_view piece_;
    std::size_t crs_ = 0;
};

// Compares the bytes that two texts' pieces make, as std::string_view does.
int compareBytes(TextPieces a, TextPieces b);

// Appends a PO string of `text`, its bytes as shown, to `output`:
// `keyword "<text>"` and a line feed. Backslash, double quote, line feed, CR
// and TAB are written as their escapes, other control bytes in octal. A
// text with a line feed before its last byte starts with an empty string,
// and goes on on a line of its own after each line feed, as gettext's own
// tools write it. A long text goes on in slices.
void appendPoString(ReportOutput& output, std::string_view keyword, const TriggerString& text);

}  // namespace unitnames
