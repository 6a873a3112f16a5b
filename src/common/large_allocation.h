// An allocator for containers that hold large arrays, in memory for large
// buffers (see platform/large_memory.h).
#pragma once

#include <cstddef>
#include <new>

#include "platform/large_memory.h"

namespace unitnames {

template <typename T>
struct LargeAllocator {
    using value_type = T;
    LargeAllocator() = default;
    template <typename U>
    LargeAllocator(const LargeAllocator<U>&) noexcept {}

    T* allocate(std::size_t count) {
        if (count > std::size_t(-1) / sizeof(T)) throw std::bad_alloc();
        void* block = platform::allocateLarge(count * sizeof(T));
        if (block == nullptr) throw std::bad_alloc();
        return static_cast<T*>(block);
    }
    void deallocate(T* block, std::size_t) noexcept { platform::freeLarge(block); }

    template <typename U>
    bool operator==(const LargeAllocator<U>&) const noexcept {
        return true;
    }
};

}  // namespace unitnames
