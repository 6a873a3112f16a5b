/*
 * Every read advances one shared offset through take, which checks the bounds; once failed_ is
 * set, it stays set.
 */
#include "units/data_cursor.h"

namespace unitnames {

std::string_view DataCursor::take(std::size_t count) {
    // The subtraction cannot wrap, as offset_ never passes the size; offset_ + count could for a
    // huge count.
    if (failed_ || count > data_.size() - offset_) {
        failed_ = true;
        return {};
    }
    const std::string_view bytes(data_.data() + offset_, count);
    offset_ += count;
    return bytes;
}

std::uint32_t DataCursor::readU32() {
    const std::string_view bytes = take(4);
    if (bytes.empty()) return 0;
    const auto byte = [&](int i) { return std::uint32_t{static_cast<unsigned char>(bytes[i])}; };
    return byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
}

std::string_view DataCursor::readBytes(std::size_t count) {
    return take(count);
}

void DataCursor::skip(std::size_t count) {
    take(count);
}

std::string_view DataCursor::readZeroTerminated() {
    if (failed_) return {};
    const std::size_t length = data_.substr(offset_).find('\0');
    if (length == std::string_view::npos) {
        failed_ = true;
        return {};
    }
    // An empty string also gives an empty view, so only the cursor's state tells it from a
    // failure.
    const std::string_view text = take(length);
    skip(1);
    return text;
}

}  // namespace unitnames
