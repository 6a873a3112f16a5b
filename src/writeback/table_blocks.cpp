#include "writeback/table_blocks.h"

#include <algorithm>
#include <string>

namespace unitnames {

namespace {

using namespace std::string_view_literals;

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// Calls `line(text)` for each line of a text as the map shows it: a line
// feed between each two.
template <typename Line>
void forEachBlockLine(std::string_view text, Line line) {
    for (std::size_t lineFeed; (lineFeed = text.find('\n')) != std::string_view::npos;) {
        line(text.substr(0, lineFeed));
        text.remove_prefix(lineFeed + 1);
    }
    line(text);
}

void appendBlockLines(ReportOutput& output, std::string_view text, std::string_view lineEnd) {
    // Each line ends as the table's lines do: a CR before a line feed
    // belongs to the line end, and the map shows the text as it is.
    forEachBlockLine(text, [&](std::string_view line) {
        output.appendInSlices(line);
        output.buffer().append(lineEnd);
        output.flushIfLong();
    });
}

}  // namespace

std::string_view lineEndOf(std::string_view table) {
    const std::size_t firstLineFeed = table.find('\n');
    return firstLineFeed == std::string_view::npos || (firstLineFeed > 0 && table[firstLineFeed - 1] == '\r')
               ? "\r\n"sv
               : "\n"sv;
}

bool blockCanHold(std::string_view text) {
    bool closes = false;
    forEachBlockLine(text, [&](std::string_view line) { closes = closes || line.starts_with('}'); });
    return !closes;
}

bool tableCanHold(std::string_view text, std::string_view lineEnd) {
    bool shownOtherwise = false;
    forEachBlockLine(text, [&](std::string_view line) {
        shownOtherwise = shownOtherwise || line.starts_with('}') || (lineEnd == "\n" && line.ends_with('\r'));
    });
    return !shownOtherwise;
}

void writeTableWithBlocks(ReportOutput& output, const TriggerStringTable& base, std::span<BlockEdit> edits) {
    // The blocks changed in the order they stand, then the new ones by
    // number.
    std::sort(edits.begin(), edits.end(), [](const BlockEdit& a, const BlockEdit& b) {
        return a.linesAt != b.linesAt ? a.linesAt < b.linesAt : a.number < b.number;
    });
    const std::string_view file = base.file();
    const std::string_view lineEnd = lineEndOf(file);
    const std::size_t newBlocksAt = base.unclosedBlock().value_or(file.size());
    std::size_t at = 0;
    std::size_t added = 0;
    for (const BlockEdit& edit : edits) {
        if (edit.linesAt == BlockEdit::kNewBlock) {
            // The first new block: what stands before it, and its line end.
            if (added++ == 0) {
                output.appendInSlices(file.substr(at, newBlocksAt - at));
                at = newBlocksAt;
                if (file.empty()) {
                    output.buffer().append(kUtf8ByteOrderMark);
                } else if (!file.substr(0, newBlocksAt).ends_with('\n')) {
                    output.buffer().append(lineEnd);
                }
            }
            if (!file.empty() || added > 1) output.buffer().append(lineEnd);
            std::string& out = output.buffer();
            out.append("STRING "sv).append(std::to_string(edit.number)).append(lineEnd);
            out.append("{"sv).append(lineEnd);
            appendBlockLines(output, edit.text, lineEnd);
            output.buffer().append("}"sv).append(lineEnd);
            output.flushIfLong();
        } else {
            const TriggerStringTable::BlockLines lines = *base.blockLines(edit.number);
            output.appendInSlices(file.substr(at, lines.begin - at));
            appendBlockLines(output, edit.text, lineEnd);
            at = lines.end;
        }
    }
    output.appendInSlices(file.substr(at));
    output.flush();
}

}  // namespace unitnames
