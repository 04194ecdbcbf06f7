#include "server/allocator.h"

#include <malloc.h>

#include <cstdlib>

namespace server {

void BoundAllocatorArenas() noexcept {
  // glibc reads its own setting at start; an operator's value wins over ours.
  if (std::getenv("MALLOC_ARENA_MAX") != nullptr) return;
  mallopt(M_ARENA_MAX, kServerMallocArenas);
}

void ReturnFreedMemory() noexcept { malloc_trim(0); }

}  // namespace server
