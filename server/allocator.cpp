#include "server/allocator.h"

#include <malloc.h>

#include <cstdlib>

namespace server {

void ConfigureAllocator() noexcept {
  // glibc reads its own setting at start; an operator's value wins over ours.
  if (std::getenv("MALLOC_ARENA_MAX") == nullptr) mallopt(M_ARENA_MAX, kServerMallocArenas);
  if (std::getenv("MALLOC_MMAP_THRESHOLD_") == nullptr) mallopt(M_MMAP_THRESHOLD, kServerMmapThresholdBytes);
}

void ReturnFreedMemory() noexcept { malloc_trim(0); }

}  // namespace server
