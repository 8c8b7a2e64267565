#pragma once

// The rows of the map the work is picked from (part_map runs, one process each).

#include "bench_process.h"
#include "bench_report.h"

#include <string>
#include <vector>

namespace navrik::bench {

// Rows and targets from the runs of `navrik_bench map` on the map named `name`; the
// first opening has its target on the large map only.
void add_map_rows(const std::string& name, const std::vector<ChildRun>& runs, bool large, Report& report);

}  // namespace navrik::bench
