// A member's bytes, exactly as read: an owned buffer and its length, moved
// from the reader to whatever consumes it, never copied.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include "platform/large_memory.h"

namespace unitnames {

class ByteBuffer {
public:
    ByteBuffer() = default;

    // `size` bytes, left uninitialised: the reader fills them. Pages the
    // reader never reaches are never touched, so a member that declares far
    // more bytes than it holds costs address space, not memory. Throws
    // std::bad_alloc when the memory cannot be had.
    static ByteBuffer uninitialised(std::size_t size) {
        ByteBuffer buffer;
        buffer.bytes_.reset(static_cast<char*>(platform::allocateLarge(size)));
        if (!buffer.bytes_) throw std::bad_alloc();
        buffer.size_ = size;
        return buffer;
    }

    static ByteBuffer copyOf(std::string_view bytes) {
        ByteBuffer buffer = uninitialised(bytes.size());
        if (!bytes.empty()) std::memcpy(buffer.bytes_.get(), bytes.data(), bytes.size());
        return buffer;
    }

    char* data() { return bytes_.get(); }
    const char* data() const { return bytes_.get(); }
    std::size_t size() const { return size_; }

    std::string_view view() const { return {bytes_.get(), size_}; }

private:
    // Not new: a refused allocation is a null pointer to report, on every
    // allocator, sanitizers' included.
    struct Free {
        void operator()(char* bytes) const { platform::freeLarge(bytes); }
    };
    std::unique_ptr<char, Free> bytes_;
    std::size_t size_ = 0;
};

}  // namespace unitnames
