// Memory for the run's large buffers: the members' bytes and the
// trigger-string index. On Linux, blocks of several MiB are aligned to and
// marked for huge pages: a buffer is touched once from end to end, and
// faulting it in 2 MiB at a time instead of 4 KiB costs a fraction of the
// time. Elsewhere, and for small blocks, it is plain malloc.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace unitnames {

// Returns null when the memory cannot be had.
inline void* allocateLarge(std::size_t size) {
#ifdef __linux__
    constexpr std::size_t kHugePage = std::size_t{2} << 20;
    if (size >= 2 * kHugePage) {
        const std::size_t rounded = (size + kHugePage - 1) / kHugePage * kHugePage;
        void* block = std::aligned_alloc(kHugePage, rounded);
        if (block != nullptr) madvise(block, rounded, MADV_HUGEPAGE);  // a hint: failure changes nothing
        return block;
    }
#endif
    return std::malloc(size == 0 ? 1 : size);
}

inline void freeLarge(void* block) {
    std::free(block);
}

// For containers that hold large arrays.
template <typename T>
struct LargeAllocator {
    using value_type = T;
    LargeAllocator() = default;
    template <typename U>
    LargeAllocator(const LargeAllocator<U>&) noexcept {}

    T* allocate(std::size_t count) {
        if (count > std::size_t(-1) / sizeof(T)) throw std::bad_alloc();
        void* block = allocateLarge(count * sizeof(T));
        if (block == nullptr) throw std::bad_alloc();
        return static_cast<T*>(block);
    }
    void deallocate(T* block, std::size_t) noexcept { freeLarge(block); }

    template <typename U>
    bool operator==(const LargeAllocator<U>&) const noexcept {
        return true;
    }
};

}  // namespace unitnames
