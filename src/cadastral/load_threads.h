#pragma once

// How many threads a load spreads its work over. By default one per core, so that
// an office PC with eight cores reads a province map on all eight.

#include <functional>

namespace navrik {

// 0 (the default): one thread per core. A positive number: that many threads.
// Meant for comparing a one-thread load with a parallel one.
void set_load_threads(int threads);
// The number of threads a load uses now, at least 1.
int load_threads();

// Runs work(0) .. work(count - 1), work(0) on the calling thread and the others on
// threads of their own, and returns when all have ended. `work` must not throw.
void run_on_threads(int count, const std::function<void(int index)>& work);

}  // namespace navrik
