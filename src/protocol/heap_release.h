#pragma once

#include <chrono>
#include <cstddef>

// How the helper's heap gives memory back to the system. A tablet can send lines of many
// megabytes and pull files in megabyte pieces; what that allocates should leave with the
// work, not stay in the process for good, and during the work it should not be given back
// and taken again page by page.
namespace kest::heap {

// Blocks from this size on come from the system and go back to it when freed.
inline constexpr std::size_t largeBlockBytes = std::size_t(4) * 1024 * 1024;
// Free room the heap keeps at its top while work goes on: more than a burst of 32
// megabyte pieces in flight takes, so that the next burst does not touch fresh pages
// again (a page fault costs tens of microseconds in a virtual machine). The release after
// the work gives it back.
inline constexpr std::size_t keptTopBytes = std::size_t(128) * 1024 * 1024;

// A line at least this long, in or out, leaves megabytes of work behind: once it is
// handled the link asks for a release.
inline constexpr std::size_t largeLineBytes = std::size_t(1) * 1024 * 1024;

// Sets the marks above for the whole process, and one heap for all its threads, so that a
// release reaches every free page. By default the allocator raises both marks to the
// largest block freed so far (up to 32 and 64 MiB), gives each thread a heap of its own
// whose free top no release reaches, and keeps the buffers of a few large lines for good.
// Called first thing in main(), before any thread runs.
void configureHeap();

// Gives the free pages of the heap back to the system once `wait` has passed without
// another call, so that a burst of large lines or pieces, and the work they started,
// finish first. Callable from any thread; the wait runs on the main thread's event loop.
void releaseFreePagesSoon(std::chrono::milliseconds wait = std::chrono::milliseconds(1000));
// How many releases have run in this process.
int releasesSoFar();

} // namespace kest::heap
