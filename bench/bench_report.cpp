/*
 * Turns finished child runs into a Markdown report with one table of measured parts and one of
 * targets. For each Measured, render_markdown picks the fastest run for the times and the result
 * text, but takes the memory peaks over all the runs. The details come from the key=value pairs
 * that the children printed, looked up through ChildRun, where a numeric key that is absent reads
 * as -1 and its piece of text is left out. Figures appear only when every run exited with 0;
 * otherwise the cells hold "-" and the result column gives the reason.
 */
#include "bench_report.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <sstream>

namespace navrik::bench {

namespace {

// The one place that chooses the clock, so that choosing the best run, showing its time and
// listing all the runs agree. A child that printed no readable time_s counts as -1.
double run_time(const ChildRun& run, bool timed_inside)
{
    return timed_inside ? run.number("time_s") : run.wall_s;
}

std::string result_text(const Measured& m)
{
    const ChildRun* best = m.best_run();
    if (!best)
        return "not run";
    // Status and last_box are whatever the child managed to print before it ended, so each is
    // added only when present.
    if (!m.ok()) {
        std::string why = "FAILED (exit " + std::to_string(best->exit_code) + ")";
        if (!best->text("status").empty())
            why += ": " + best->text("status");
        if (!best->text("last_box").empty())
            why += " / box " + best->text("last_box");
        return why;
    }
    std::string text;
    if (!best->text("status").empty())
        text = "\"" + best->text("status") + "\"";
    if (best->number("found_rows") >= 0)
        text += "; found list " + format_count((long long)best->number("found_rows")) + " rows";
    // format_mib expects KiB, so byte counts are divided by 1024 first: 5242880 bytes become 5120
    // KiB and print as "5".
    if (best->number("features") >= 0)
        text += format_count((long long)best->number("features")) + " parcels, WKB " +
                format_mib(long(best->number("wkb_bytes") / 1024)) + " MiB";
    if (best->number("paint_s") >= 0)
        text += "; then list repaint " + format_seconds(best->number("paint_s")) + " s";
    if (best->number("add_s") >= 0)
        text += "; adding to the selection took " + format_seconds(best->number("add_s")) + " s";
    if (best->number("gpx_files") >= 0)
        text += "; " + format_count((long long)best->number("gpx_files")) + " GPX files, " +
                format_mib(long(best->number("gpx_bytes") / 1024)) + " MiB";
    if (!best->text("detail").empty())
        text += (text.empty() ? "" : "; ") + best->text("detail");
    if (best->number("rss_before_kb") > 0)
        text += "; RSS before " + format_mib(long(best->number("rss_before_kb"))) + " MiB";
    if (best->number("rss_after_kb") > 0)
        text += ", after " + format_mib(long(best->number("rss_after_kb"))) + " MiB";
    // Several processes list one time each. A single process may instead have repeated the work
    // itself and reported its own list in times_s.
    if (m.runs.size() > 1) {
        std::string times;
        for (const ChildRun& r : m.runs)
            times += (times.empty() ? "" : ", ") + format_seconds(run_time(r, m.timed_inside));
        text += "; runs: " + times;
    } else if (!best->text("times_s").empty()) {
        text += "; runs: " + best->text("times_s");
    }
    return text;
}

}  // namespace

bool Measured::ok() const
{
    // The check for empty is needed because all_of is true for an empty range, which would let a
    // part that never ran pass as successful.
    return !runs.empty() && std::all_of(runs.begin(), runs.end(),
                                        [](const ChildRun& r) { return r.exit_code == 0; });
}

// Returns a pointer into runs, or null when there are none; it is valid only while that vector is
// unchanged. On equal times the earlier run stays.
const ChildRun* Measured::best_run() const
{
    const ChildRun* best = nullptr;
    for (const ChildRun& r : runs)
        if (!best || run_time(r, timed_inside) < run_time(*best, timed_inside))
            best = &r;
    return best;
}

double Measured::best_time() const
{
    const ChildRun* best = best_run();
    // NaN stands for "no runs"; render_markdown asks ok() first, so it does not print it.
    return best ? run_time(*best, timed_inside) : std::numeric_limits<double>::quiet_NaN();
}

long Measured::peak_kb() const
{
    long peak = 0;
    for (const ChildRun& r : runs)
        peak = std::max(peak, r.peak_rss_kb);
    return peak;
}

// Stays at -1 when no child reported phase_peak_kb, which render_markdown shows as "-".
long Measured::phase_peak_kb() const
{
    long peak = -1;
    for (const ChildRun& r : runs)
        peak = std::max(peak, long(r.number("phase_peak_kb")));
    return peak;
}

std::string format_seconds(double s)
{
    char buf[32];
    // Three decimals below ten seconds, two from there on: 3.14159 gives "3.142" and 12.5 gives
    // "12.50".
    std::snprintf(buf, sizeof buf, s < 10 ? "%.3f" : "%.2f", s);
    return buf;
}

std::string format_mib(long kb)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f", double(kb) / 1024.0);
    return buf;
}

std::string format_count(long long n)
{
    std::string digits = std::to_string(n < 0 ? -n : n);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before a digit when the digits left, itself included, are a multiple of
        // three. For 1234567 that is at i = 1 (six left) and i = 4 (three left), giving
        // "1,234,567".
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return n < 0 ? "-" + out : out;
}

std::string render_markdown(const Report& report)
{
    std::ostringstream out;
    for (const std::string& line : report.header_lines)
        out << line << "\n";
    out << "\n| Part | Map | Time s | CPU s | Peak RSS MiB (process) | Peak RSS MiB (part) | Result |\n"
        << "|---|---|---:|---:|---:|---:|---|\n";
    for (const Measured& m : report.parts) {
        const ChildRun* best = m.best_run();
        // CPU time comes from the same side as the elapsed time: the child's own figure when it
        // timed itself, else the kernel's total for the process.
        const double cpu = best ? (m.timed_inside ? best->number("cpu_s") : best->cpu_s) : -1;
        out << "| " << m.part << " | " << m.map << " | "
            << (m.ok() ? format_seconds(m.best_time()) : "-") << " | "
            << (m.ok() && cpu >= 0 ? format_seconds(cpu) : "-") << " | "
            << (m.ok() ? format_mib(m.peak_kb()) : "-") << " | "
            << (m.ok() && m.phase_peak_kb() > 0 ? format_mib(m.phase_peak_kb()) : "-") << " | "
            << result_text(m) << " |\n";
    }
    out << "\n| Target | Measured | Limit | Result |\n|---|---:|---:|---|\n";
    int met = 0, missed = 0;
    for (const Target& t : report.targets) {
        const char* verdict = !t.known ? "MISS (not measured)" : t.met ? "PASS" : "MISS";
        (t.known && t.met ? met : missed)++;
        out << "| " << t.what << " | " << (t.known ? t.measured : "-") << " | " << t.limit << " | "
            << verdict << " |\n";
    }
    out << "\n" << met << " of " << report.targets.size() << " targets met.\n";
    if (!report.notes.empty()) {
        out << "\n";
        for (const std::string& note : report.notes)
            out << "- " << note << "\n";
    }
    return out.str();
}

}  // namespace navrik::bench
