#include "platform/VectorRegisters.h"

// Painting a window (Qt's raster engine and the libraries it draws text
// with) returns, on processors with AVX-512, with the upper halves of the
// vector registers still holding values. Until something clears them every
// legacy SSE instruction after it (Qt's strings, SQLite, the C library's
// older routines, ours) carries a false dependency on them: a load of the
// stock list right after the window's first paint took a fifth longer than
// with them cleared. Nothing in the data paths clears them (the C library's
// AVX-512 routines use registers that need no clearing and so clear
// nothing), so work a nurse waits for clears them as it starts (WaitCursor),
// and so does nuvarel before it hands on a key, a click or another event
// from the window system.

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>
#if __has_include(<sys/platform/x86.h>)
#include <sys/platform/x86.h>
#endif

namespace {

__attribute__((target("avx"))) void zeroUpperHalves()
{
    _mm256_zeroupper();
}

} // namespace

void clearVectorUpperHalves()
{
    // The C library's record of the processor, made as the program loaded:
    // the compiler's own check would bring in a start-up routine that asks
    // the processor again (each question a trap to the hypervisor in a
    // virtual machine).
#ifdef CPU_FEATURE_ACTIVE
    static const bool hasAvx = CPU_FEATURE_ACTIVE(AVX);
#else
    static const bool hasAvx = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx") != 0;
    }();
#endif
    if (hasAvx)
        zeroUpperHalves();
}

#else

void clearVectorUpperHalves() {}

#endif
