#include "platform/MemoryUse.h"

#include <link.h>
#include <malloc.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>

// The first and the last function of the hot code: the order the link
// follows (cmake/hot-code.order) puts them at the range's two ends. They are
// never called. Linked in another order they lie side by side, and the range
// is a page or two.
extern "C" {
[[gnu::noinline, gnu::used]] void nvHotCodeBegin()
{
    asm volatile("");
}
[[gnu::noinline, gnu::used]] void nvHotCodeEnd()
{
    asm volatile("");
}
}

namespace {

// The order list of a long stay, the largest first load, takes some 2.5 MiB
// of heap it has not met before; a little more covers it, and the thread
// still has it mapped before a window's first rows are read.
constexpr std::size_t kMappedAhead = std::size_t(4) << 20;

// The hot code is some megabyte. A range far longer means the two ends
// were not placed by the list (a link that kept another order): reading it
// would only add to the start's memory.
constexpr std::uintptr_t kLongestHotCode = std::uintptr_t(16) << 20;

std::atomic<bool> gMappingAhead{false};

void readHotCodeAhead()
{
    const auto first = reinterpret_cast<std::uintptr_t>(&nvHotCodeBegin);
    const auto last = reinterpret_cast<std::uintptr_t>(&nvHotCodeEnd);
    if (last > first && last - first <= kLongestHotCode)
        readPagesAhead(reinterpret_cast<const void*>(first), reinterpret_cast<const void*>(last));
}

// The block is this thread's alone until it frees it.
void* mapAndGiveBack(void* block)
{
    readHotCodeAhead();
    writeStaticDataAhead();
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

std::size_t readPagesAhead(const void* first, const void* last)
{
    const auto from = reinterpret_cast<std::uintptr_t>(first);
    const auto to = reinterpret_cast<std::uintptr_t>(last);
    if (to <= from)
        return 0;
    const std::uintptr_t page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const std::uintptr_t begin = from & ~(page - 1);
    const std::uintptr_t end = (to + page - 1) & ~(page - 1);
#ifdef MADV_POPULATE_READ
    // One call maps the whole range where a read maps one window of pages a
    // fault. Where the kernel lacks it, the reads below map them.
    madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_READ);
#endif
    // Mapped or not, a page's first read still costs this machine's page
    // tables a step each; taken here, not in the call that needs the page.
    std::size_t read = 0;
    for (std::uintptr_t at = begin; at < end; at += page, ++read)
        (void)*reinterpret_cast<const volatile char*>(at);
    return read;
}

std::size_t writeStaticDataAhead()
{
#ifdef MADV_POPULATE_WRITE
    struct Range {
        std::uintptr_t begin = 0, end = 0, relroEnd = 0;
    } range;
    // The program's own segments come first; its libraries' are theirs.
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* out) {
            auto* r = static_cast<Range*>(out);
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr)& h = info->dlpi_phdr[i];
                const std::uintptr_t from = info->dlpi_addr + h.p_vaddr;
                if (h.p_type == PT_GNU_RELRO)
                    r->relroEnd = std::max(r->relroEnd, from + h.p_memsz);
                else if (h.p_type == PT_LOAD && (h.p_flags & PF_W) && h.p_memsz > 0) {
                    r->begin = r->begin ? std::min(r->begin, from) : from;
                    r->end = std::max(r->end, from + h.p_memsz);
                }
            }
            return 1;
        },
        &range);
    const std::uintptr_t page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    // What is read-only once relocated is left alone: it cannot be written.
    const std::uintptr_t begin = (std::max(range.begin, range.relroEnd) + page - 1) & ~(page - 1);
    const std::uintptr_t end = (range.end + page - 1) & ~(page - 1);
    if (end <= begin)
        return 0;
    // The kernel takes each page's fault as a write would, and writes
    // nothing: another thread writing the same data meanwhile is unharmed.
    if (madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE) != 0)
        return 0;
    return end - begin;
#else
    return 0;
#endif
}

bool heapMappingAhead()
{
    return gMappingAhead.load(std::memory_order_acquire);
}

void releaseFreedMemory()
{
    malloc_trim(0);
}
