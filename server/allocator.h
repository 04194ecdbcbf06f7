#pragma once
// The server's use of the C allocator. glibc gives every thread that allocates its own arena,
// and a freed arena's pages stay with the process: with dozens of request threads each run of a
// large company left tens of megabytes behind for good.
namespace server {

// Default arenas of the server process: few enough that a run's freed memory is reused by the
// next, enough that request threads do not queue on an arena's lock (with two, a third of the
// server's samples under 16 PostgreSQL clients waited there; eight gave 1.33x the requests a
// second, and RSS after 40 large runs stayed at 1.34x the first).
inline constexpr int kServerMallocArenas = 8;

// Blocks of this size or more get pages of their own, given back to the system when freed.
// glibc raises its own threshold each time it frees such a block, and from then on they came
// from the arenas and stayed there: 1,000 logins with user names of 1 MiB left the server at
// twice its idle size. Above the 256 KiB pieces answers are written in.
inline constexpr int kServerMmapThresholdBytes = 1 << 20;

// Bounds the allocator to kServerMallocArenas arenas unless MALLOC_ARENA_MAX says otherwise,
// and fixes its mmap threshold at kServerMmapThresholdBytes unless MALLOC_MMAP_THRESHOLD_ does.
// Call before the first thread starts.
void ConfigureAllocator() noexcept;

// Gives the pages the allocator holds free back to the system (after a run, which frees the
// most).
void ReturnFreedMemory() noexcept;

}  // namespace server
