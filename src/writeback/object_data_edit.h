// Object data with the texts of some fields replaced: every other byte of
// the member kept (its version, counts, sets, levels, other fields and the
// bytes after its last object), only the bytes after a replaced text moved
// by the difference of its length. The format has no lengths or offsets of
// its own that a longer text would change: a text runs to its zero byte.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace unitnames {

struct TextReplacement {
    std::size_t offset;  // where the text begins in the member
    std::size_t length;  // its length, without the zero byte that ends it
    std::string text;    // what takes its place
};

// `member` with each of `replacements` made; they must not overlap, and
// may come in any order.
std::string withTextsReplaced(std::string_view member, std::span<TextReplacement> replacements);

}  // namespace unitnames
