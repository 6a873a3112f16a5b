// UTF-8 as the reports check it: texts are bytes, and where they are not
// valid UTF-8 (older maps saved in legacy code pages) a report that must be
// text shows U+FFFD for each invalid sequence.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace unitnames {

inline constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

// The length of the valid UTF-8 sequence at the start of `bytes` (not empty),
// or 0 with `invalid` set to the length of its maximal subpart: the bytes
// that one U+FFFD replaces, as the Unicode Standard recommends and decoders
// of the web do.
inline std::size_t utf8SequenceLength(std::string_view bytes, std::size_t& invalid) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return 1;
    std::size_t continuations = 0;
    unsigned char low = 0x80;   // the range of the first continuation byte
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        continuations = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        continuations = 2;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        continuations = 3;
        if (lead == 0xF0) low = 0x90;   // no overlong forms
        if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
    } else {
        invalid = 1;
        return 0;
    }
    for (std::size_t i = 1; i <= continuations; ++i) {
        const bool fits = i < bytes.size() && byte(i) >= (i == 1 ? low : 0x80) && byte(i) <= (i == 1 ? high : 0xBF);
        if (!fits) {
            invalid = i;
            return 0;
        }
    }
    return continuations + 1;
}


// How many bytes at the start of `bytes` are valid UTF-8: where the first
// invalid sequence begins, or their size when there is none.
inline std::size_t validUtf8Prefix(std::string_view bytes) {
    // Most texts are ASCII: eight bytes at a time while they are.
    std::size_t at = 0;
    for (; at + 8 <= bytes.size(); at += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + at, 8);
        if ((word & 0x8080808080808080u) != 0) break;
    }
    while (at < bytes.size()) {
        if (static_cast<unsigned char>(bytes[at]) < 0x80) {
            ++at;
            continue;
        }
        std::size_t invalid = 0;
        const std::size_t length = utf8SequenceLength(bytes.substr(at), invalid);
        if (length == 0) return at;
        at += length;
    }
    return at;
}

// Whether all of `bytes` is valid UTF-8.
inline bool isValidUtf8(std::string_view bytes) {
    return validUtf8Prefix(bytes) == bytes.size();
}

}  // namespace unitnames
