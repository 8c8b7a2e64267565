// The platform's allocator: glibc's malloc on Linux, the process heap on Windows.

#include "cadastral/memory_release.h"

#include <cstdlib>  // defines __GLIBC__ where the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#elif defined(_WIN32)
#include <windows.h>
#endif

namespace navrik {

void release_free_memory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#elif defined(_WIN32)
    HeapCompact(GetProcessHeap(), 0);
#endif
}

}  // namespace navrik
