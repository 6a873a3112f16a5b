// A bounds-checked forward reader over a byte buffer that it owns. Every read
// of the unit data goes through it, so no read can pass the end of the data.
//
// The first read that would pass the end fails as a whole: it consumes
// nothing, the cursor remembers where it was attempted, and every later read
// fails too, returning zero or an empty view. A walk can thus be written as a
// straight transcription of the format and test the cursor where it matters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/byte_buffer.h"

namespace unitnames {

class DataCursor {
public:
    explicit DataCursor(ByteBuffer data) : buffer_(std::move(data)), data_(buffer_.view()) {}

    // A 32-bit little-endian number.
    std::uint32_t readU32();
    // Exactly `count` bytes, as a view into the cursor's buffer.
    std::string_view readBytes(std::size_t count);
    void skip(std::size_t count);
    // The bytes up to the next zero byte, which is consumed and not returned.
    std::string_view readZeroTerminated();

    explicit operator bool() const { return !failed_; }
    // Where the next read starts, or where the failed read was attempted.
    std::size_t offset() const { return offset_; }
    std::size_t size() const { return data_.size(); }

private:
    std::string_view take(std::size_t count);

    ByteBuffer buffer_;
    std::string_view data_;
    std::size_t offset_ = 0;
    bool failed_ = false;
};

}  // namespace unitnames
