#pragma once

// The printed result of a benchmark run: what was measured, and the targets.

#include "bench_process.h"

#include <string>
#include <vector>

namespace navrik::bench {

// One measured part, run one or more times.
struct Measured {
    std::string part;   // what was measured
    std::string map;    // which map
    bool timed_inside = true;  // time from the child's own clock, else wall time of the process
    std::vector<ChildRun> runs;

    bool ok() const;
    // Best time over the runs (the least disturbed by the rest of the machine).
    double best_time() const;
    const ChildRun* best_run() const;
    // Highest peak over the runs.
    long peak_kb() const;
    long phase_peak_kb() const;
};

struct Target {
    std::string what;
    std::string measured;
    std::string limit;
    bool known = false;  // false when a part failed and nothing could be compared
    bool met = false;
};

struct Report {
    std::vector<std::string> header_lines;
    std::vector<Measured> parts;
    std::vector<Target> targets;
    std::vector<std::string> notes;
};

std::string render_markdown(const Report& report);

std::string format_seconds(double s);
std::string format_mib(long kb);
std::string format_count(long long n);

}  // namespace navrik::bench
