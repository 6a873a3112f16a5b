// A bounds-checked forward reader over a byte buffer that it owns. Every read
// of the unit data goes through it, so no read can pass the end of the data.
// The buffer may still be arriving (see ArrivingBuffer): a read of bytes that
// have not arrived yet waits for them, and its end is where they stop coming.
//
// The first read that would pass the end fails as a whole: it consumes
// nothing, the cursor remembers where it was attempted, and every later read
// fails too, returning zero or an empty view. A walk can thus be written as a
// straight transcription of the format and test the cursor where it matters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include <memory>

#include "common/arriving_buffer.h"
#include "common/byte_buffer.h"

namespace unitnames {

class DataCursor {
public:
    explicit DataCursor(ByteBuffer data)
        : DataCursor(std::make_shared<ArrivingBuffer>(std::move(data), ArrivingBuffer::Arrival::kComplete)) {}
    explicit DataCursor(std::shared_ptr<const ArrivingBuffer> data)
        : source_(std::move(data)), data_(source_->view()) {}

    // A 32-bit little-endian number.
    std::uint32_t readU32() {
        const std::string_view bytes = take(4);
        if (bytes.empty()) return 0;
        const auto byte = [&](int i) { return std::uint32_t{static_cast<unsigned char>(bytes[i])}; };
        return byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
    }
    // Exactly `count` bytes, as a view into the cursor's buffer.
    std::string_view readBytes(std::size_t count) { return take(count); }
    void skip(std::size_t count) { take(count); }
    // The bytes up to the next zero byte, which is consumed and not returned.
    std::string_view readZeroTerminated();

    explicit operator bool() const { return !failed_; }
    // Where the next read starts, or where the failed read was attempted.
    std::size_t offset() const { return offset_; }
    std::size_t size() const { return data_.size(); }

private:
    // The bytes arrived already are taken here; the rest wait in takeSlow.
    std::string_view take(std::size_t count) {
        if (!failed_ && count <= arrived_ - offset_) {
            const std::string_view bytes(data_.data() + offset_, count);
            offset_ += count;
            return bytes;
        }
        return takeSlow(count);
    }
    std::string_view takeSlow(std::size_t count);
    // Until the bytes before `end` have arrived; false when they never will.
    bool awaitUpTo(std::size_t end);

    std::shared_ptr<const ArrivingBuffer> source_;
    std::string_view data_;  // the whole buffer, arrived or not
    std::size_t arrived_ = 0;  // how many of its bytes are known to have arrived
    std::size_t offset_ = 0;
    bool failed_ = false;
};

}  // namespace unitnames
