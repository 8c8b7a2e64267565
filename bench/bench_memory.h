#pragma once

// Memory of the running process, from /proc/self (Linux).

namespace navrik::bench {

// Resident set size now, in KiB; -1 when unknown.
long current_rss_kb();
// Peak resident set size since start or since the last reset_peak_rss, in KiB.
long peak_rss_kb();
// Starts a new peak at the current size (writes 5 to /proc/self/clear_refs), so
// that one phase of a process can be measured on its own. False when the kernel
// refuses.
bool reset_peak_rss();

}  // namespace navrik::bench

namespace navrik::bench {

// User plus system CPU time of this process so far, all threads, in seconds.
double process_cpu_s();

}  // namespace navrik::bench
