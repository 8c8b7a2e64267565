#pragma once

// Runs one measured part as a process of its own, so that its peak memory is its
// own: the kernel's maximum resident set size of that child alone.

#include <map>
#include <string>
#include <vector>

namespace navrik::bench {

struct ChildRun {
    int exit_code = -1;        // -1 when killed by a signal
    double wall_s = 0;         // from fork to exit, as seen from here
    double cpu_s = 0;          // user + system time of the child
    long peak_rss_kb = 0;      // ru_maxrss of the child
    std::map<std::string, std::string> values;  // its key=value lines
    std::string output;        // its whole standard output (unless discarded)

    double number(const std::string& key, double fallback = -1) const;
    std::string text(const std::string& key) const;
};

// Runs argv[0] with arguments argv[1..]; standard error goes to ours. When
// `discard_stdout`, the child's standard output goes to /dev/null.
ChildRun run_child(const std::vector<std::string>& argv, bool discard_stdout = false);

}  // namespace navrik::bench
