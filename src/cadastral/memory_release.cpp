// The platform's allocator: glibc's malloc on Linux, the process heap on Windows.

#include "cadastral/memory_release.h"

#include <cstdlib>  // defines __GLIBC__ where the C library is glibc
#include <mutex>

#if defined(__GLIBC__)
#include <malloc.h>
#elif defined(_WIN32)
#include <windows.h>
#endif

namespace navrik {

void prepare_allocator_for_loads()
{
    static std::once_flag once;
    std::call_once(once, [] {
#if defined(__GLIBC__)
        // glibc raises its threshold for mapping a block of its own to the size of
        // the largest mapped block freed so far. The loader's blocks of a few
        // megabytes then land in the heap of the thread that made them, and one
        // thread's freed source blocks are of no use to another thread's converted
        // ones: a 3M map peaked 24 MiB higher than when read on one thread. Mapped,
        // a freed block is back with the system at once.
        mallopt(M_MMAP_THRESHOLD, 512 * 1024);
#endif
    });
}

void release_free_memory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#elif defined(_WIN32)
    HeapCompact(GetProcessHeap(), 0);
#endif
}

}  // namespace navrik
