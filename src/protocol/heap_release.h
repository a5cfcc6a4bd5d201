#pragma once

#include <chrono>
#include <cstddef>

// How the helper's heaps give memory back to the system. A tablet can send lines of
// many megabytes; what decoding them allocates should leave with them, not stay in the
// process for good.
namespace kest::heap {

// Blocks from this size on come from the system and go back to it when freed.
inline constexpr std::size_t largeBlockBytes = std::size_t(4) * 1024 * 1024;
// Free room at the top of a heap beyond this goes back at once.
inline constexpr std::size_t keptTopBytes = std::size_t(4) * 1024 * 1024;

// Fixes both marks above for the whole process. By default the allocator raises them to
// the largest block freed so far (up to 32 MiB each), after which every buffer of a few
// large lines is taken from, and stays in, the heaps of the threads that used it.
void keepLargeBlocksOutOfHeaps();

// Gives the free pages inside every heap back to the system after `wait`, once for any
// number of calls meanwhile, so that the work a large line started can finish first.
// Callable from any thread; the wait runs on the main thread's event loop.
void releaseFreePagesSoon(std::chrono::milliseconds wait = std::chrono::milliseconds(1000));
// How many releases have run in this process.
int releasesSoFar();

} // namespace kest::heap
