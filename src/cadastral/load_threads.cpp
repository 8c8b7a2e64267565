/*
 * Keeps one thread count for the process and spreads indexed work over threads, with the caller
 * doing its share.
 */
#include "cadastral/load_threads.h"

#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace navrik {

namespace {

std::atomic<int> chosen_threads{0};

}  // namespace

void set_load_threads(int threads)
{
    chosen_threads = threads > 0 ? threads : 0;
}

int load_threads()
{
    const int chosen = chosen_threads;
    if (chosen > 0)
        return chosen;
    const unsigned cores = std::thread::hardware_concurrency();
    // The library may report 0 when it cannot tell the number of cores.
    return cores > 0 ? int(cores) : 1;
}

void run_on_threads(int count, const std::function<void(int index)>& work)
{
    std::vector<std::thread> others;
    std::vector<int> left;  // indexes no thread could be started for: run here
    others.reserve(count > 1 ? std::size_t(count - 1) : 0);
    for (int i = 1; i < count; ++i) {
        try {
            others.emplace_back(work, i);
        } catch (const std::system_error&) {
            left.push_back(i);
        }
    }
    // Runs even for a count of 0 or less.
    work(0);
    for (int i : left)
        work(i);
    // Needed before the vector goes: destroying a thread that is still joinable ends the program.
    for (std::thread& t : others)
        t.join();
}

}  // namespace navrik
