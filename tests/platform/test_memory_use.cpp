#include "platform/MemoryUse.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>

namespace {

// A sanitizer's allocator stands in for the C library's heap and maps pages
// of its own, so the faults counted here would be its faults, not ours.
constexpr bool sanitizerHeap =
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    true;
#else
    false;
#endif

long minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Faults taken to write every page of a fresh block of a large lookup's size.
long faultsWritingABlock()
{
    const std::size_t size = std::size_t(3) << 20;
    const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    const long before = minorFaults();
    auto* block = static_cast<volatile unsigned char*>(std::malloc(size));
    for (std::size_t at = 0; at < size; at += page)
        block[at] = 1;
    const long faults = minorFaults() - before;
    std::free(const_cast<unsigned char*>(block));
    return faults;
}

// In a child of its own: the heap settings hold for the whole process.
// Exits 0 when a large block freed is found mapped by the next one of its
// size; otherwise with the faults the second block took.
[[noreturn]] void largeBlockAgainAfterFree()
{
    keepFreedMemoryForReuse();
    faultsWritingABlock();
    const long again = faultsWritingABlock();
    const long pages = long((std::size_t(3) << 20) / std::size_t(sysconf(_SC_PAGESIZE)));
    std::_Exit(again < pages / 10 ? 0 : 1);
}

// The second of two lookups of some megabytes each finds the first one's
// memory still mapped: the library's own thresholds would hand it back to
// the system at the free and fault every page in again.
TEST(MemoryUse, FreedLargeBlockIsReusedWithoutFaults)
{
    if (sanitizerHeap)
        GTEST_SKIP() << "the heap is the sanitizer's";
    EXPECT_EXIT(largeBlockAgainAfterFree(), testing::ExitedWithCode(0), "");
}

} // namespace
