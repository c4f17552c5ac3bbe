#include "platform/MemoryUse.h"

#include <malloc.h>

void keepFreedMemoryForReuse()
{
    // Blocks up to 32 MiB come from the heap rather than from mappings of
    // their own, and up to 64 MiB free at the heap's top stays there.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
}

void releaseFreedMemory()
{
    malloc_trim(0);
}
