/*
 * Reads this process's resident set from /proc/self/status through one line scanner, restarts the
 * kernel's peak counter, and sums user and system CPU time from getrusage.
 */
#include "bench_memory.h"

#include <cstdio>
#include <cstring>

namespace navrik::bench {

namespace {

// The key includes its colon; sscanf skips the blanks after it. The result stays -1 when the file
// or the line is missing.
long status_kb(const char* key)
{
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return -1;
    char line[256];
    long value = -1;
    const std::size_t len = std::strlen(key);
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, key, len) == 0) {
            std::sscanf(line + len, "%ld", &value);
            break;
        }
    }
    std::fclose(f);
    return value;
}

}  // namespace

long current_rss_kb()
{
    return status_kb("VmRSS:");
}

long peak_rss_kb()
{
    return status_kb("VmHWM:");
}

bool reset_peak_rss()
{
    std::FILE* f = std::fopen("/proc/self/clear_refs", "w");
    if (!f)
        return false;
    const bool ok = std::fputs("5", f) >= 0;
    // The write is buffered, so a refusal by the kernel may show only in fclose.
    return std::fclose(f) == 0 && ok;
}

}  // namespace navrik::bench

#include <sys/resource.h>

namespace navrik::bench {

double process_cpu_s()
{
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace navrik::bench
