// Memory for the run's large buffers: the members' bytes and the
// trigger-string index. Where the system offers huge pages (Linux), blocks of
// several MiB are aligned to and marked for them: a buffer is touched once
// from end to end, and faulting it in 2 MiB at a time instead of 4 KiB costs
// a fraction of the time. Pages never touched cost address space only.
#pragma once

#include <cstddef>

namespace unitnames::platform {

// Null when the memory cannot be had.
void* allocateLarge(std::size_t size);
void freeLarge(void* block);

}  // namespace unitnames::platform
