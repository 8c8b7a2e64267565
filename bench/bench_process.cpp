/*
 * Starts a program with fork and execvp, reads its standard output through a pipe, waits for it
 * with wait4 and returns exit code, times and memory in a ChildRun. The captured text is then
 * split into key=value lines, which number() and text() look up later. With discarded output
 * nothing is captured, so those lookups find no keys.
 */
#include "bench_process.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace navrik::bench {

// The whole value must parse: "12.5" gives 12.5, but "12.5 s" stops strtod before the end and
// gives the fallback, as a missing key or empty value does.
double ChildRun::number(const std::string& key, double fallback) const
{
    const auto it = values.find(key);
    if (it == values.end() || it->second.empty())
        return fallback;
    char* end = nullptr;
    const double v = std::strtod(it->second.c_str(), &end);
    return end && *end == '\0' ? v : fallback;
}

std::string ChildRun::text(const std::string& key) const
{
    const auto it = values.find(key);
    return it == values.end() ? std::string() : it->second;
}

ChildRun run_child(const std::vector<std::string>& argv, bool discard_stdout)
{
    int out_pipe[2] = {-1, -1};
    if (!discard_stdout && pipe(out_pipe) != 0)
        throw std::runtime_error("pipe failed");
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        if (discard_stdout) {
            const int null_fd = open("/dev/null", O_WRONLY);
            dup2(null_fd, STDOUT_FILENO);
        } else {
            dup2(out_pipe[1], STDOUT_FILENO);
            close(out_pipe[0]);
            close(out_pipe[1]);
        }
        execvp(args[0], args.data());
        // Reached when execvp fails. _exit leaves the stdio buffers copied by fork unflushed, so
        // the parent's pending output is not printed twice.
        _exit(127);
    }

    ChildRun run;
    if (!discard_stdout) {
        // The parent must close its own write end, or read() would never report end of file.
        // Reading before wait4 also keeps a child with much output from blocking on a full pipe.
        close(out_pipe[1]);
        char buf[4096];
        ssize_t n;
        while ((n = read(out_pipe[0], buf, sizeof buf)) > 0)
            run.output.append(buf, std::size_t(n));
        close(out_pipe[0]);
    }
    int status = 0;
    struct rusage usage {};
    while (wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR)
            throw std::runtime_error("wait4 failed");
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    run.wall_s = took.count();
    run.cpu_s = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.peak_rss_kb = usage.ru_maxrss;
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;

    std::size_t pos = 0;
    while (pos < run.output.size()) {
        std::size_t end = run.output.find('\n', pos);
        if (end == std::string::npos)
            end = run.output.size();
        const std::string line = run.output.substr(pos, end - pos);
        const std::size_t eq = line.find('=');
        // Splits at the first '=', so "a=b=c" stores "b=c" under "a". A line with no key is
        // skipped, and a repeated key keeps its last value.
        if (eq != std::string::npos && eq > 0)
            run.values[line.substr(0, eq)] = line.substr(eq + 1);
        pos = end + 1;
    }
    return run;
}

}  // namespace navrik::bench
