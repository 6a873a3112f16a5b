/*
 * Allocates blocks that freeLarge releases, asking for huge pages from 4 MiB up.
 */
#include "platform/large_memory.h"

#include <sys/mman.h>

#include <cstdlib>

namespace unitnames::platform {

void* allocateLarge(std::size_t size) {
    constexpr std::size_t kHugePage = std::size_t{2} << 20;
    if (size >= 2 * kHugePage) {
        // aligned_alloc wants a multiple of the alignment: 5 MiB becomes 6 MiB.
        const std::size_t rounded = (size + kHugePage - 1) / kHugePage * kHugePage;
        void* block = std::aligned_alloc(kHugePage, rounded);
        if (block != nullptr) madvise(block, rounded, MADV_HUGEPAGE);  // a hint: failure changes nothing
        return block;
    }
    // malloc(0) may return null, which would look like a failure.
    return std::malloc(size == 0 ? 1 : size);
}

void freeLarge(void* block) {
    std::free(block);
}

}  // namespace unitnames::platform
