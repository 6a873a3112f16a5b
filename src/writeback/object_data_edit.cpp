/*
 * Splices new texts into a copy of the member in one pass, copying the bytes between them
 * unchanged.
 */
#include "writeback/object_data_edit.h"

#include <algorithm>

namespace unitnames {

std::string withTextsReplaced(std::string_view member, std::span<TextReplacement> replacements) {
    std::sort(replacements.begin(), replacements.end(),
              [](const TextReplacement& a, const TextReplacement& b) { return a.offset < b.offset; });
    std::size_t size = member.size();
    for (const TextReplacement& replacement : replacements) size = size - replacement.length + replacement.text.size();
    std::string edited;
    edited.reserve(size);
    std::size_t at = 0;
    for (const TextReplacement& replacement : replacements) {
        // Copies what lies between the last replaced text and this one; with an overlap, `offset -
        // at` would wrap to a huge count.
        edited.append(member.substr(at, replacement.offset - at)).append(replacement.text);
        at = replacement.offset + replacement.length;
    }
    return edited.append(member.substr(at));
}

}  // namespace unitnames
