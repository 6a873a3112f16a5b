// A member's bytes as they arrive from the archive: the buffer has the
// member's full size from the start and is filled from the front, in steps,
// by one thread while another reads what has arrived. Reading the unit data
// can thus go on while the archive library is still inflating it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string_view>
#include <utility>

#include "common/byte_buffer.h"

namespace unitnames {

class ArrivingBuffer {
public:
    enum class Arrival { kToCome, kComplete };

    // A buffer still to be filled, or one that is complete already.
    ArrivingBuffer(ByteBuffer buffer, Arrival arrival) : buffer_(std::move(buffer)) {
        if (arrival == Arrival::kComplete) {
            arrived_ = buffer_.size();
            closed_ = true;
        }
    }
    ArrivingBuffer(const ArrivingBuffer&) = delete;
    ArrivingBuffer& operator=(const ArrivingBuffer&) = delete;

    // The whole buffer; only its first arrived() bytes may be read.
    std::string_view view() const { return buffer_.view(); }

    // Filling: where the bytes go, and how far they have come.
    char* data() { return buffer_.data(); }
    void arrive(std::size_t count) {
        {
            const std::lock_guard lock(mutex_);
            arrived_.store(count, std::memory_order_release);
        }
        changed_.notify_all();
    }
    // No more bytes will arrive, whether or not the buffer is full.
    void close() {
        {
            const std::lock_guard lock(mutex_);
            closed_.store(true, std::memory_order_release);
        }
        changed_.notify_all();
    }

    // Reading: waits until more than `known` bytes have arrived, or none
    // will any more, and gives the count that has arrived: `known` itself
    // means that no more will come.
    std::size_t waitBeyond(std::size_t known) const {
        std::size_t arrived = arrived_.load(std::memory_order_acquire);
        if (arrived > known || closed_.load(std::memory_order_acquire)) return arrived;
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return arrived_.load() > known || closed_.load(); });
        return arrived_.load(std::memory_order_acquire);
    }

private:
    ByteBuffer buffer_;
    std::atomic<std::size_t> arrived_ = 0;
    std::atomic<bool> closed_ = false;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
};

}  // namespace unitnames
