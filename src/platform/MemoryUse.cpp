#include "platform/MemoryUse.h"

#include <malloc.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

namespace {

// The order list of a long stay, the largest first load, takes some 2.5 MiB
// of heap it has not met before; a little more covers it, and the thread
// still has it mapped before a window's first rows are read.
constexpr std::size_t kMappedAhead = std::size_t(4) << 20;

std::atomic<bool> gMappingAhead{false};

// The block is this thread's alone until it frees it.
void* mapAndGiveBack(void* block)
{
    char* const start = static_cast<char*>(block);
    const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    // A write rather than a read: a read would map the one shared zero page
    // and leave the fault to the first real write.
    for (std::size_t at = 0; at < kMappedAhead; at += page)
        *static_cast<volatile char*>(start + at) = 0;
    // Into the main arena, whichever thread frees it; the rest of the
    // program meets these pages mapped.
    std::free(start);
    gMappingAhead.store(false, std::memory_order_release);
    return nullptr;
}

} // namespace

void keepFreedMemoryForReuse()
{
    // Blocks up to 32 MiB come from the heap rather than from mappings of
    // their own, and up to 64 MiB free at the heap's top stays there.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
}

void mapHeapAhead()
{
    char* const start = static_cast<char*>(std::malloc(kMappedAhead));
    if (!start)
        return;
    gMappingAhead.store(true, std::memory_order_relaxed);
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    // It calls nothing deeper than free(); the default would reserve 8 MiB.
    pthread_attr_setstacksize(&attr, 64 * 1024);
    pthread_t thread;
    if (pthread_create(&thread, &attr, mapAndGiveBack, start) != 0) {
        std::free(start);
        gMappingAhead.store(false, std::memory_order_relaxed);
    }
    pthread_attr_destroy(&attr);
}

bool heapMappingAhead()
{
    return gMappingAhead.load(std::memory_order_acquire);
}

void releaseFreedMemory()
{
    malloc_trim(0);
}
