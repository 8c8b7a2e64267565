// The platform's allocator: glibc's malloc on Linux, the process heap on Windows.

#include "cadastral/memory_release.h"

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
        // glibc raises its threshold for mapping a block of its own up to the size
        // of the largest mapped block freed so far, after which the loader's blocks
        // of a few megabytes land in the heaps of the threads that made them and
        // stay there once freed. A fixed threshold keeps them mapped: freeing one
        // hands it back to the system at once.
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
