#include "protocol/heap_release.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <thread>

#include <malloc.h>

// GCC says so with a macro, clang through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define KEST_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KEST_ADDRESS_SANITIZER 1
#endif
#endif

namespace kest {
namespace {

using namespace std::chrono_literals;
using test::waitUntil;

constexpr std::size_t mebibyte = 1024 * 1024;

// How many bytes of a block of this size the allocator took straight from the system.
std::size_t mappedPartOf(std::size_t bytes)
{
    const std::size_t before = mallinfo2().hblkhd;
    auto *block = static_cast<char *>(std::malloc(bytes));
    if (!block)
        return 0;
    std::memset(block, 1, bytes);
    // The block escapes to code the compiler cannot see, so it cannot leave the allocation
    // out (clang drops a malloc whose block never escapes, memset and read-back included).
    asm volatile("" : : "r"(block) : "memory");
    const std::size_t mapped = mallinfo2().hblkhd - before;
    std::free(block);
    return mapped;
}

TEST(HeapRelease, BlocksFromTheMarkLeaveTheHeapsEvenAfterALargerOneWasFreed)
{
#if defined(KEST_ADDRESS_SANITIZER)
    GTEST_SKIP() << "the address sanitizer's allocator stands in for the system's";
#endif
    heap::configureHeap();
    // Freeing a large block raises the allocator's default mark to its size, after which
    // a block of a few megabytes would be carved from a heap and stay there when freed.
    EXPECT_GE(mappedPartOf(24 * mebibyte), 24 * mebibyte);
    EXPECT_GE(mappedPartOf(heap::largeBlockBytes + mebibyte), heap::largeBlockBytes + mebibyte);
    EXPECT_EQ(mappedPartOf(heap::largeBlockBytes / 4), 0u);
}

TEST(HeapRelease, ReleasesOnceAfterTheWaitHoweverOftenAndFromWhereverItIsAsked)
{
    const int before = heap::releasesSoFar();
    heap::releaseFreePagesSoon(30ms);
    heap::releaseFreePagesSoon(30ms);
    std::thread([] { heap::releaseFreePagesSoon(30ms); }).join();
    ASSERT_TRUE(waitUntil([&] { return heap::releasesSoFar() > before; }));
    test::spin(100ms);
    EXPECT_EQ(heap::releasesSoFar(), before + 1);
    // Once done, the next ask releases again.
    heap::releaseFreePagesSoon(30ms);
    EXPECT_TRUE(waitUntil([&] { return heap::releasesSoFar() == before + 2; }));
}

} // namespace
} // namespace kest
