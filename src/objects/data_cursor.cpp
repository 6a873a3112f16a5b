/*
 * Serves the reads the inline take cannot: those past the bytes known to have arrived, and texts
 * of unknown length. Both wait on the source through awaitUpTo, which raises arrived_ for later
 * reads.
 */
#include "objects/data_cursor.h"

namespace unitnames {

bool DataCursor::awaitUpTo(std::size_t end) {
    while (arrived_ < end) {
        const std::size_t arrived = source_->waitBeyond(arrived_);
        if (arrived == arrived_) return false;
        arrived_ = arrived;
    }
    return true;
}

std::string_view DataCursor::takeSlow(std::size_t count) {
    // Comparing with the bytes left first keeps offset_ + count from overflowing.
    if (failed_ || count > data_.size() - offset_ || (offset_ + count > arrived_ && !awaitUpTo(offset_ + count))) {
        failed_ = true;
        return {};
    }
    const std::string_view bytes(data_.data() + offset_, count);
    offset_ += count;
    return bytes;
}

std::string_view DataCursor::readZeroTerminated() {
    if (failed_) return {};
    // Search what has arrived; where that holds no zero byte, wait for more.
    for (std::size_t searched = offset_;;) {
        const std::size_t zero = data_.substr(0, arrived_).find('\0', searched);
        if (zero != std::string_view::npos) {
            const std::string_view text = take(zero - offset_);
            skip(1);
            return text;
        }
        // What was searched holds no zero byte, so the next search starts after it.
        searched = arrived_;
        if (arrived_ == data_.size() || !awaitUpTo(arrived_ + 1)) {
            failed_ = true;
            return {};
        }
    }
}

}  // namespace unitnames
