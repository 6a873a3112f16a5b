#include "platform/large_memory.h"

#include <cstdlib>

namespace unitnames::platform {

// Huge pages need a privilege that programs are rarely given: plain blocks.
void* allocateLarge(std::size_t size) {
    return std::malloc(size == 0 ? 1 : size);
}

void freeLarge(void* block) {
    std::free(block);
}

}  // namespace unitnames::platform
