// Blocks written into a trigger-string table: a table as it was, but for the
// lines of the blocks changed and the new blocks at its end, so that a map
// project's diff shows the texts written and nothing else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "report/report_output.h"
#include "strings/trigger_string_table.h"

namespace unitnames {

// A block's lines to write: in place of those of the block stored under
// `number`, or in a new block.
struct BlockEdit {
    static constexpr std::size_t kNewBlock = static_cast<std::size_t>(-1);

    std::int32_t number;
    // The text as the map is to show it: its lines, a line feed between each
    // two.
    std::string_view text;
    // Where the block's lines begin in the table (BlockLines::begin), or
    // kNewBlock for a number the table lacks.
    std::size_t linesAt = kNewBlock;
};

// The line end of a table: that of its first line; CR LF for a table
// without one (a new table), as current editors write it.
std::string_view lineEndOf(std::string_view table);

// Whether a table whose lines end in `lineEnd` shows `text` as it is when it
// holds it in a block: none of its lines begins with "}", which would end
// the block, and in a table of LF line ends none ends in a CR, which the map
// would take for part of a CR LF line end.
bool tableCanHold(std::string_view text, std::string_view lineEnd);

// Whether no line of `text` begins with "}".
bool blockCanHold(std::string_view text);
// What is wrong with a translation that a block cannot hold.
inline constexpr std::string_view kBlockEndProblem =
    "the translation has a line that begins with \"}\", which ends a block of trigger strings: no table can hold it";

// Writes `base` with the lines of the blocks of `edits` replaced and their
// new blocks added, each line in the table's own line ends: the blocks
// changed where they stand, then the new ones in ascending order at the
// end, before a block the table leaves open (which would take them in). A
// new table begins with a UTF-8 byte-order mark, as current editors write
// it. Every other byte of the table is kept. `edits` may come in any order.
void writeTableWithBlocks(ReportOutput& output, const TriggerStringTable& base, std::span<BlockEdit> edits);

}  // namespace unitnames
