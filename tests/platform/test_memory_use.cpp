#include "platform/MemoryUse.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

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

// In a child of its own: the heap settings hold for the whole process.
// Exits 0 when the main thread's blocks, allocated and filled while the
// thread touched its block, are intact, and a block the size of a first
// load then lands on pages the thread mapped; otherwise a code telling which.
[[noreturn]] void mapAheadBesideOtherAllocations()
{
    keepFreedMemoryForReuse();
    mapHeapAhead();
    // Right after the thread's block in the heap, and written while it runs.
    const std::size_t sizes[] = {24, 4096, 100000, 24, 1 << 20, 500};
    std::vector<unsigned char*> blocks;
    for (std::size_t size : sizes) {
        blocks.push_back(static_cast<unsigned char*>(std::malloc(size)));
        std::memset(blocks.back(), 0xA5, size);
    }
    // No timing: only a bound on a wait for a thread that does a few
    // thousand writes.
    for (int waited = 0; heapMappingAhead(); ++waited) {
        if (waited > 60000)
            std::_Exit(2);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (std::size_t i = 0; i < blocks.size(); ++i)
        for (std::size_t at = 0; at < sizes[i]; ++at)
            if (blocks[i][at] != 0xA5)
                std::_Exit(3);
    const std::size_t load = std::size_t(3) << 20;
    const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    const long before = minorFaults();
    auto* reused = static_cast<unsigned char*>(std::malloc(load));
    for (std::size_t at = 0; at < load; at += page)
        reused[at] = 1;
    const long faults = minorFaults() - before;
    std::free(reused);
    for (unsigned char* b : blocks)
        std::free(b);
    // A block the heap had to grow for would fault in every page.
    std::_Exit(faults < long(load / page / 10) ? 0 : 4);
}

TEST(MemoryUse, HeapMappedAheadIsReusedAndLeavesOtherBlocksAlone)
{
    if (sanitizerHeap)
        GTEST_SKIP() << "the heap is the sanitizer's";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(mapAheadBesideOtherAllocations(), testing::ExitedWithCode(0), "");
}

// A process may end while the thread still holds its block.
TEST(MemoryUse, ProcessEndsCleanlyWhileMappingAhead)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            keepFreedMemoryForReuse();
            mapHeapAhead();
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

// Three readable pages between two that are not: a read a page too far,
// either side, ends the test with a fault. The bounds fall anywhere in a
// page, as the first and last hot function do.
TEST(MemoryUse, ReadsThePagesOfARangeAndNoMore)
{
    const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    void* mapped = mmap(nullptr, 5 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    char* const guardBefore = static_cast<char*>(mapped);
    char* const inner = guardBefore + page;
    ASSERT_EQ(mprotect(guardBefore, page, PROT_NONE), 0);
    ASSERT_EQ(mprotect(inner + 3 * page, page, PROT_NONE), 0);
    std::memset(inner, 0x5A, 3 * page);

    struct Case {
        const char* what;
        std::size_t first, last;  // offsets into the readable pages
        std::size_t pages;
    };
    const Case cases[] = {
        {"whole pages, ending on a page's start", 0, 3 * page, 3},
        {"both bounds inside a page", 1, 3 * page - 1, 3},
        {"across one page boundary", page - 1, page + 1, 2},
        {"a single byte", 10, 11, 1},
        {"ending on the start of the next page", page + 5, 2 * page, 1},
        {"empty", 10, 10, 0},
        {"ending before it starts", page, 10, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readPagesAhead(inner + c.first, inner + c.last), c.pages) << c.what;
    EXPECT_EQ(readPagesAhead(nullptr, nullptr), 0u);
    for (std::size_t at = 0; at < 3 * page; ++at)
        ASSERT_EQ(inner[at], 0x5A) << at;
    munmap(mapped, 5 * page);
}

// Statics of this test program: one set at start, one left zero. The test
// runs in a child started anew, whose statics no earlier test has written.
constexpr std::size_t kStaticBytes = 64 * 1024;
unsigned char gSetStatic[kStaticBytes] = {1, 2, 3};
unsigned char gZeroStatic[kStaticBytes];

[[noreturn]] void writeEveryStaticPageAfterMappingThem()
{
    if (writeStaticDataAhead() < 2 * kStaticBytes)
        std::_Exit(2);
    const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    rusage before{};
    getrusage(RUSAGE_THREAD, &before);
    for (std::size_t at = 0; at < kStaticBytes; at += page) {
        gSetStatic[at] ^= 0xF0;
        gZeroStatic[at] = 1;
    }
    rusage after{};
    getrusage(RUSAGE_THREAD, &after);
    for (std::size_t at = 0; at < kStaticBytes; ++at) {
        const unsigned char set = at < 3 ? static_cast<unsigned char>(at + 1) : 0;
        if (gSetStatic[at] != (at % page == 0 ? static_cast<unsigned char>(set ^ 0xF0) : set))
            std::_Exit(3);
        if (gZeroStatic[at] != (at % page == 0 ? 1 : 0))
            std::_Exit(4);
    }
    std::_Exit(after.ru_minflt == before.ru_minflt ? 0 : 5);
}

bool kernelMapsAheadForWriting()
{
#ifdef MADV_POPULATE_WRITE
    const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    void* probe = mmap(nullptr, page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (probe == MAP_FAILED)
        return false;
    const bool can = madvise(probe, page, MADV_POPULATE_WRITE) == 0;
    munmap(probe, page);
    return can;
#else
    return false;
#endif
}

// The program's statics mapped ahead keep their values, and a first write
// to any of their pages then costs no fault.
TEST(MemoryUse, StaticDataMappedAheadKeepsItsValuesAndWritesWithoutFaults)
{
    if (!kernelMapsAheadForWriting())
        GTEST_SKIP() << "this kernel cannot map pages ahead for writing";
    if (sanitizerHeap)
        GTEST_SKIP() << "the sanitizer maps pages of its own";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(writeEveryStaticPageAfterMappingThem(), testing::ExitedWithCode(0), "");
}

} // namespace
