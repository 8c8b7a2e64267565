// navrik_bench: loads, searches and saves at city and province scale and compares
// the load with GDAL's own tools in the same run. `navrik_bench run` drives the
// whole benchmark; each measured part runs as a child process of its own (the
// other subcommands), so that each part's peak memory is its own.

#include "bench_map.h"
#include "bench_parts.h"
#include "bench_process.h"
#include "bench_report.h"

#include <cpl_conv.h>
#include <gdal.h>
#include <ogr_srs_api.h>

#include <QtGlobal>

#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace navrik::bench;

namespace {

// Bump when the generator's output changes, so cached maps are made anew.
constexpr const char* MAP_VERSION = "navrik-cadastre-1 seed=1";

// Prints to stderr, so that stdout carries nothing but the report, and returns 2. Callers pass
// that on as the exit code with `return usage()`, which keeps a wrong command line apart from a
// failed run, where run_all returns 1.
int usage()
{
    std::fprintf(stderr,
                 "usage:\n"
                 "  navrik_bench run [--data DIR] [--small N] [--large N] [--huge N] [--repeat R]\n"
                 "                   [--repeat-large R] [--repeat-huge R] [--no-huge] [--key TEXT]\n"
                 "                   [--core] [--no-ogr2ogr] [--out FILE] [--preview-only]\n"
                 "                   [--lotlist-only] [--export-only] [--map-only]\n"
                 "  navrik_bench load SHP [--core] [--threads N] [--no-place-checks]\n"
                 "  navrik_bench reload SHP [--count N] [--threads N]\n"
                 "  navrik_bench search SHP KEY [--repeat R] [--core]\n"
                 "  navrik_bench save SHP merged|single COUNT KEY [--repeat R] [--core]\n"
                 "  navrik_bench preview SHP\n"
                 "  navrik_bench lotlist SHP [--repeat R]\n"
                 "  navrik_bench export SHP COUNT KEY\n"
                 "  navrik_bench map SHP [--threads N]\n");
    return 2;
}

// What `navrik_bench run` works from, filled by main and passed on as const. `data` has no default
// here; main sets it before it reads the arguments. The three repeat counts are rounds per map
// size, and each round starts new processes.
struct RunOptions {
    fs::path data;
    long long small = 300000;
    long long large = 3000000;
    // parse_int refuses 0, so `--huge 0` is a usage error and `--no-huge` is the way to leave this
    // map out.
    long long huge = 5000000;  // a whole province; 0: left out
    int repeat = 3;
    int repeat_large = 2;
    int repeat_huge = 1;
    std::string key = "대";
    bool core = false;
    std::string out;
    bool ogr2ogr = true;
    bool preview_only = false;  // only the parcel preview's parts
    bool lotlist_only = false;  // only the lot-list rows
    bool export_only = false;   // only the rows of the other formats (large map only)
    bool map_only = false;      // only the rows of the map the work is picked from
    // run_all compares the resident size after the last load with those after the first and the
    // third. The count should be above 3: at 3 the last load is the third, and that ratio is 1
    // whatever the memory does.
    int reloads = 10;           // loads of the small map in one window
};

// Goes by the link of the running process and not by argv[0], so it works from any working
// directory and when started through PATH. The generator, the reference loop and navrik_bench
// itself are started from this directory. Linux only; it throws if the link cannot be read.
fs::path executable_dir()
{
    return fs::read_symlink("/proc/self/exe").parent_path();
}

// Shortens only where no digit is lost, so two different sizes cannot get the same name in the
// report: 3000000 gives "3M", 300000 gives "300k", 1500000 gives "1500k" as it is no whole number
// of millions, and 1234 stays "1234".
std::string short_count(long long n)
{
    if (n >= 1000000 && n % 1000000 == 0)
        return std::to_string(n / 1000000) + "M";
    if (n >= 1000 && n % 1000 == 0)
        return std::to_string(n / 1000) + "k";
    return std::to_string(n);
}

// The exact count is part of the name, so maps of several sizes stay side by side in the data
// directory and a run with another `--small` or `--large` does not write over them. The stamp and
// the side files take the same stem.
fs::path map_path(const RunOptions& o, long long n)
{
    return o.data / ("cadastre_" + std::to_string(n) + ".shp");
}

// Makes the map once; a stamp written after the generator succeeded marks it done.
bool ensure_map(const RunOptions& o, long long n)
{
    const fs::path shp = map_path(o, n);
    fs::path stamp = shp;
    stamp.replace_extension(".done");
    std::ifstream in(stamp);
    std::string line;
    // The stamp has to hold exactly the present MAP_VERSION. After a bump the old line no longer
    // matches and the map is generated again, even though its files are still there.
    if (in && std::getline(in, line) && line == MAP_VERSION && fs::exists(shp))
        return true;
    std::fprintf(stderr, "bench: generating %s (%lld parcels)...\n", shp.c_str(), n);
    const ChildRun gen = run_child({(executable_dir() / "navrik_make_cadastre").string(),
                                    shp.string(), std::to_string(n), "--seed", "1"});
    // Returning before the stamp is written matters: a map whose generator failed gets no new
    // stamp, so it is not taken for a finished one.
    if (gen.exit_code != 0)
        return false;
    std::ofstream(stamp) << MAP_VERSION << "\n";
    return true;
}

// Must keep the stem of map_path: measure_loads does not call this function but finds the archive
// by replacing the map's .shp extension with .zip.
fs::path zip_path(const RunOptions& o, long long n)
{
    return o.data / ("cadastre_" + std::to_string(n) + ".zip");
}

// Lets the archive be closed on each way out of ensure_zip's block, the early returns included.
// unique_ptr does not call its deleter for a null handle, so a failed CPLCreateZip needs no extra
// check here.
struct ZipCloser {
    void operator()(void* zip) const noexcept { CPLCloseZip(zip); }
};
using ZipPtr = std::unique_ptr<void, ZipCloser>;

// The map's set in one deflated ZIP, as the national portal hands maps out, made
// once per map with GDAL's own ZIP writer; remade whenever the map is newer.
bool ensure_zip(const RunOptions& o, long long n)
{
    const fs::path shp = map_path(o, n);
    const fs::path zip = zip_path(o, n);
    std::error_code ec;
    // The archive has to be strictly newer than the .shp; equal times count as out of date, and so
    // does a time that cannot be read. The cost of a wrong guess is then only one more zipping.
    if (fs::exists(zip) && fs::last_write_time(zip, ec) > fs::last_write_time(shp, ec) && !ec)
        return true;
    std::fprintf(stderr, "bench: zipping %s...\n", shp.c_str());
    // The archive grows under a name of its own, such as cadastre_300000.zip.part, and gets its
    // real name only when complete. A run broken off halfway thus leaves no half archive that the
    // check above would accept.
    fs::path part = zip;
    part += ".part";
    {
        // Lives in a block of its own so that the handle is closed at the block's end, before the
        // rename below. A ZIP gets its central directory when it is closed, so renaming earlier
        // would put an unfinished archive under the final name.
        ZipPtr out(CPLCreateZip(part.c_str(), nullptr));
        if (!out)
            return false;
        std::vector<char> buf(1 << 20);
        for (const char* ext : {".shp", ".shx", ".dbf", ".prj"}) {
            fs::path file = shp;
            file.replace_extension(ext);
            std::FILE* in = std::fopen(file.c_str(), "rb");
            if (!in)
                return false;
            // The entry gets the bare file name without directories, so the four files lie at the
            // top of the archive, next to each other as a shapefile's parts must be.
            bool ok = CPLCreateFileInZip(out.get(), file.filename().c_str(), nullptr) == CE_None;
            // Copies in pieces of up to 1 MiB, so the size of the .shp does not matter for memory,
            // and the cast to int cannot overflow. The loop ends at the first failed write or when
            // fread returns 0.
            for (std::size_t got; ok && (got = std::fread(buf.data(), 1, buf.size(), in)) > 0;)
                ok = CPLWriteFileInZip(out.get(), buf.data(), int(got)) == CE_None;
            // Closed before the result is looked at, so that the return on failure does not leave
            // the file open. The entry in the archive is closed next, which has to happen before
            // the following turn can begin another one.
            std::fclose(in);
            if (!ok || CPLCloseFileInZip(out.get()) != CE_None)
                return false;
        }
    }
    // Both names are in the same directory, so this is a plain rename that replaces an older
    // archive in one step.
    fs::rename(part, zip, ec);
    return !ec;
}

// Reads a file once, so that no part pays for the first disk read.
void warm_file(const fs::path& path)
{
    // A file that cannot be opened is passed over without a word: warming only evens out the
    // timings, and a part that really needs the file will fail by itself.
    std::vector<char> buf(1 << 20);
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return;
    // The loop needs no body, as the data is thrown away and only the reading counts. A piece
    // shorter than the buffer means the end of the file or an error, and either one ends it.
    while (std::fread(buf.data(), 1, buf.size(), f) == buf.size()) {
    }
    std::fclose(f);
}

// Reads the map's files once.
void warm_cache(const fs::path& shp)
{
    for (const char* ext : {".shp", ".shx", ".dbf", ".prj"}) {
        fs::path p = shp;
        p.replace_extension(ext);
        warm_file(p);
    }
}

// Builds the command line for a child that is navrik_bench itself; `args` starts with the
// subcommand. `--core` can go at the end because main takes options anywhere after the subcommand.
// The reference loop and ogr2ogr are started without this function, so they do not get the flag.
std::vector<std::string> child_args(const RunOptions& o, std::vector<std::string> args)
{
    args.insert(args.begin(), (executable_dir() / "navrik_bench").string());
    if (o.core)
        args.push_back("--core");
    return args;
}

// Runs one child and writes its progress to stderr. A failed child is marked there but returned
// like the others: callers keep it among their runs, and its failure shows later through
// Measured::ok() and in the exit code of run_all.
ChildRun logged(const std::string& label, const std::vector<std::string>& argv, bool discard = false)
{
    std::fprintf(stderr, "bench: %s...", label.c_str());
    std::fflush(stderr);
    ChildRun run = run_child(argv, discard);
    // A child that measures its own span reports it as time_s. For a program that reports none,
    // such as ogr2ogr, the wall time of the whole process stands in.
    const double t = run.number("time_s", run.wall_s);
    std::fprintf(stderr, " %s s, peak %s MiB%s\n", format_seconds(t).c_str(),
                 format_mib(run.peak_rss_kb).c_str(), run.exit_code == 0 ? "" : "  FAILED");
    return run;
}

// rfind with start position 0 can match only at the beginning of the line, so this is a "starts
// with" test that does not search the rest. Gives an empty string if the file cannot be read or
// has no such line.
std::string read_first_line_with(const char* file, const char* prefix)
{
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(prefix, 0) == 0)
            return line;
    return {};
}

std::vector<std::string> machine_lines(const RunOptions& o)
{
    std::string cpu = read_first_line_with("/proc/cpuinfo", "model name");
    // The line reads like "model name : CPU name"; the 2 skips the colon and the blank after it.
    // Where /proc/cpuinfo has no such line, `cpu` stays empty and the header just shows no name.
    if (const auto colon = cpu.find(':'); colon != std::string::npos)
        cpu = cpu.substr(colon + 2);
    std::string mem = read_first_line_with("/proc/meminfo", "MemTotal:");
    long mem_kb = 0;
    std::sscanf(mem.c_str(), "MemTotal: %ld", &mem_kb);
    struct utsname un {};
    uname(&un);
    int pmaj = 0, pmin = 0, ppatch = 0;
    // Asks the library that is loaded, as GDALVersionInfo and qVersion below do too. The header
    // thus names the versions that ran, which can differ from those of the headers the program was
    // compiled with.
    OSRGetPROJVersion(&pmaj, &pmin, &ppatch);
    char when[64];
    const std::time_t now = std::time(nullptr);
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M %Z", std::localtime(&now));

    std::ostringstream machine;
    // MemTotal is given in KiB, so dividing twice by 1024 makes GiB: 16384000 becomes 15.625.
    // format_seconds serves here only to format a number; no time is meant.
    machine << "Machine: " << cpu << ", " << sysconf(_SC_NPROCESSORS_ONLN) << " cores, "
            << format_seconds(double(mem_kb) / 1024 / 1024) << " GiB RAM; " << un.sysname << " "
            << un.release << "; GDAL " << GDALVersionInfo("RELEASE_NAME") << ", PROJ " << pmaj << "."
            << pmin << "." << ppatch << ", Qt " << qVersion() << "; " << when << ".";
    std::ostringstream how;
    how << "Driven through " << (o.core ? "the core calls of the window's load (no window)"
                                        : "the window (App, offscreen)")
        << "; times are the best of " << o.repeat << " runs (" << o.repeat_large << " on the large map, "
        << o.repeat_huge << " on the province map), peaks the highest; each part is a process of its own.";
    return {"## navrik_bench", "", machine.str(), "", how.str()};
}

// The machine's load average: other work on it shows in every wall-clock time.
std::string load_average()
{
    // If the file cannot be read, the three values stay 0 and the note shows zeros; the benchmark
    // goes on without them.
    std::ifstream in("/proc/loadavg");
    double one = 0, five = 0, fifteen = 0;
    in >> one >> five >> fifteen;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f %.2f %.2f", one, five, fifteen);
    return buf;
}

std::string map_line(const RunOptions& o, long long n)
{
    const fs::path shp = map_path(o, n);
    // Takes the error code form of file_size, so a missing side file shows as "?" in the header
    // and does not end the run with an exception. format_mib expects KiB, hence the division by
    // 1024.
    auto size_mib = [&](const char* ext) {
        fs::path p = shp;
        p.replace_extension(ext);
        std::error_code ec;
        const auto bytes = fs::file_size(p, ec);
        return ec ? std::string("?") : format_mib(long(bytes / 1024));
    };
    return "Map " + short_count(n) + ": " + shp.filename().string() + ", " + format_count(n) +
           " parcels, .shp " + size_mib(".shp") + " MiB, .dbf " + size_mib(".dbf") +
           " MiB (EPSG:5186, CP949 without .cpg; made by navrik_make_cadastre --seed 1).";
}

// Turns a measured value and its upper limit into a row of the targets table, for plain amounts as
// well as ratios. A NaN or infinite value, as from a division by zero or a missing best run, makes
// the target unknown, and an unknown target is not met. Callers may therefore compute the value
// before they know whether the runs succeeded, and say so through `known`.
Target ratio_target(const std::string& what, double value, double limit, const std::string& unit,
                    bool known)
{
    Target t;
    t.what = what;
    t.known = known && std::isfinite(value);
    char buf[64];
    // "x" is printed right behind the number and other units after a blank: 0.55 with "x" gives
    // "0.55x", 0.2 with "s" gives "0.200 s". The "x" format does not use the last argument, which
    // printf allows.
    std::snprintf(buf, sizeof buf, unit == "x" ? "%.2fx" : "%.3f %s", value, unit.c_str());
    t.measured = buf;
    std::snprintf(buf, sizeof buf, unit == "x" ? "<= %gx" : "<= %g %s", limit, unit.c_str());
    t.limit = buf;
    // Compares the unrounded value, and the limit itself still passes. A ratio of 0.604 against
    // 0.6 is printed as "0.60x" and is nevertheless not met.
    t.met = t.known && value <= limit;
    return t;
}

// The parcel preview on the large map: the first opening, then moving, panning and
// zooming, and the whole map, all from the same runs (each run one process).
void add_preview_parts(const RunOptions& o, const std::string& map, const std::string& name, Report& report)
{
    warm_cache(map);
    Measured opening{"preview: first opening (\"미리보기\" to a painted window; the index is built then)", name,
                     true, {}};
    // Each process does the opening and all the later movements, so the rows below need no runs of
    // their own. This is also why the index is built in each round: a new process starts without
    // one.
    for (int r = 0; r < o.repeat_large; ++r)
        opening.runs.push_back(logged("preview " + name, child_args(o, {"preview", map})));

    // Rows of their own for the later spans, taken from the same runs.
    auto span = [&](const std::string& part, const char* key, const char* max_key, const std::string& what) {
        Measured m{part, name, true, {}};
        // Taken by value on purpose: the copy is rewritten for one span, while `opening` must keep
        // its own time_s for its row and for the spans that follow.
        for (ChildRun run : opening.runs) {
            char detail[200];
            std::snprintf(detail, sizeof detail, "%s; max %.4f s", what.c_str(), run.number(max_key));
            // Putting the span's time under time_s lets the new row use the same best_time() and
            // the same rendering as an ordinary part.
            run.values["time_s"] = run.text(key);
            // An empty max_key means that the child gives no maximum for this span, as for the
            // whole map; the detail is then the description alone.
            run.values["detail"] = max_key[0] ? detail : what;
            // These values were measured for the opening or for the process around it. Left in,
            // they would appear as the CPU time and memory of a single movement.
            for (const char* drop : {"cpu_s", "phase_peak_kb", "rss_before_kb", "rss_after_kb"})
                run.values.erase(drop);
            m.runs.push_back(run);
        }
        return m;
    };
    const ChildRun* best = opening.best_run();
    // best_run() can give null, so each use of `best` has a fallback: 0 in the counts, an empty
    // detail, and NAN for the index memory, which ratio_target turns into an unknown target.
    const long long in_view = best ? (long long)best->number("frame_parcels") : 0;
    const Measured move = span("preview: another current parcel (Down key in the found list) to a painted window",
                               "move_median_s", "move_max_s", "median of 40 moves");
    const Measured pan = span("preview: pan frame (mouse drag), about 200 parcels in view", "pan_median_s",
                              "pan_max_s", "median of 40 frames with " + format_count(in_view) + " parcels drawn");
    const Measured zoom = span("preview: zoom frame (wheel notch about the middle), about 200 parcels in view",
                               "zoom_median_s", "zoom_max_s", "median of 40 frames");
    const Measured whole = span("preview: frame of the whole map", "whole_s", "",
                                best ? format_count((long long)best->number("whole_detailed")) + " parcels in detail, " +
                                           format_count((long long)best->number("whole_blobs")) +
                                           " blobs for the rest; median of 3 frames"
                                     : std::string());
    for (const Measured* m : std::initializer_list<const Measured*>{&opening, &move, &pan, &zoom, &whole})
        report.parts.push_back(*m);

    report.targets.push_back(ratio_target(name + " preview: first opening", opening.best_time(), 1.0, "s", opening.ok()));
    report.targets.push_back(ratio_target(name + " preview: index memory per parcel",
                                          best ? best->number("index_bytes_per_parcel") : NAN, 32, "bytes",
                                          opening.ok()));
    report.targets.push_back(ratio_target(name + " preview: another current parcel (median)", move.best_time(), 0.05,
                                          "s", move.ok()));
    // One limit holds for both movements, so the slower one is set against it. pan.ok() answers
    // for the zoom as well, since both rows were made from the same processes.
    report.targets.push_back(ratio_target(name + " preview: pan or zoom frame with about 200 parcels (median)",
                                          std::max(pan.best_time(), zoom.best_time()), 0.03, "s", pan.ok()));
    report.targets.push_back(ratio_target(name + " preview: whole-map frame (our bar for responsive)",
                                          whole.best_time(), 0.2, "s", whole.ok()));
    report.notes.push_back("The preview's index is built at its first opening, never during the load: the load rows "
                           "do not include it.");
}

// The map the work is picked from, on every map (rows made in bench_map.cpp).
void add_map_parts(const RunOptions& o, const std::vector<long long>& sizes, Report& report)
{
    for (const long long n : sizes) {
        const std::string map = map_path(o, n).string(), name = short_count(n);
        warm_cache(map);
        // The rounds follow from which of the three sizes this is. If two sizes were given the
        // same number, the first match counts, so the small map's repeat goes before the large
        // one's.
        const int repeat = n == o.small ? o.repeat : n == o.large ? o.repeat_large : o.repeat_huge;
        std::vector<ChildRun> runs;
        for (int r = 0; r < repeat; ++r)
            runs.push_back(logged("map " + name, child_args(o, {"map", map})));
        add_map_rows(name, runs, n == o.large, report);
    }
}

// A lot-list run read as its "대조" alone: the time the child gave under `prefix` +
// "match_s", the counts under `prefix` + "rows_…" / "lines_…", no CPU or peaks of its own.
ChildRun lotlist_again(ChildRun run, const std::string& prefix, const std::string& counted)
{
    // The keys are put together from the two arguments. With "sheet_" and "rows" the time comes
    // from sheet_match_s and the counts from sheet_rows_found and its like; with an empty prefix
    // and "lines" they are match_s and lines_found. `run` is a copy, so the caller's first opening
    // keeps its values.
    run.values["time_s"] = run.text(prefix + "match_s");
    char detail[200];
    std::snprintf(detail, sizeof detail, "%.0f found, %.0f with several parcels, %.0f none; %.0f table rows",
                  run.number(prefix + counted + "_found"), run.number(prefix + counted + "_several"),
                  run.number(prefix + counted + "_none"), run.number(prefix + "table_rows"));
    run.values["detail"] = detail;
    for (const char* drop : {"cpu_s", "phase_peak_kb", "rss_before_kb", "rss_after_kb"})
        run.values.erase(drop);
    return run;
}

// "지번 목록으로 추가" on the large map: a list of 1,000 lines matched at the dialog's
// first opening, the index built then included; the index's memory.
void add_lotlist_parts(const RunOptions& o, const std::string& map, const std::string& name, Report& report)
{
    warm_cache(map);
    Measured first{"lot list: 1,000 lines matched at the first opening (index built then, and the match)", name,
                   true, {}};
    // One process yields all five rows of this function: the list and the sheet, each at a first
    // opening and again, and the .xlsx work order. The rows therefore share one exit code, and a
    // failure in any step marks them all.
    for (int r = 0; r < o.repeat_large; ++r)
        first.runs.push_back(logged("lot list " + name, child_args(o, {"lotlist", map, "--repeat", "3"})));
    Measured again{"lot list: the same 1,000 lines again (\"대조\", index built)", name, true, {}};
    for (const ChildRun& run : first.runs)
        again.runs.push_back(lotlist_again(run, "", "lines"));
    // The same processes timed a 1,000-row sheet, each at a first opening of its own.
    Measured sheet{"lot list: 1,000-row sheet (header, running number, place with merged gaps, category, area, "
                   "remark) at the first opening (index built, table read, columns recognised, matched)",
                   name, true, {}};
    Measured sheet_again{"lot list: the same sheet again (\"대조\", index built)", name, true, {}};
    for (const ChildRun& run : first.runs) {
        // Starts from the whole run, so the exit code and the process peak come along, and then
        // puts the sheet's time, CPU time and columns in the place of the list's.
        ChildRun s = run;
        s.values["time_s"] = run.text("sheet_time_s");
        s.values["times_s"] = run.text("sheet_times_s");
        s.values["cpu_s"] = run.text("sheet_cpu_s");
        s.values["detail"] = run.text("sheet_columns");
        sheet.runs.push_back(s);
        sheet_again.runs.push_back(lotlist_again(run, "sheet_", "rows"));
    }
    Measured xlsx{"lot list: 10,000-row .xlsx work order opened (workbook read, index built, columns recognised, "
                  "matched)", name, true, {}};
    for (const ChildRun& run : first.runs) {
        ChildRun x = run;
        x.values["time_s"] = run.text("xlsx_time_s");
        x.values["times_s"] = run.text("xlsx_times_s");
        x.values["detail"] = run.text("xlsx_detail") + "; the workbook read " + run.text("xlsx_read_s") + " s";
        // The copied CPU time belongs to the matching of the 1,000 lines. No other value is put in
        // its place here, so it is removed and not shown beside the wrong time.
        x.values.erase("cpu_s");
        xlsx.runs.push_back(x);
    }
    report.parts.push_back(first);
    report.parts.push_back(again);
    report.parts.push_back(sheet);
    report.parts.push_back(sheet_again);
    report.parts.push_back(xlsx);
    report.targets.push_back(ratio_target(name + " lot list: 10,000-row .xlsx work order opened and matched",
                                          xlsx.best_time(), 1.0, "s", xlsx.ok()));
    report.targets.push_back(ratio_target(name + " lot list: 1,000-row sheet at the first opening",
                                          sheet.best_time(), 0.3, "s", sheet.ok()));
    report.targets.push_back(ratio_target(name + " lot list: 1,000-row sheet matched again (\"대조\")",
                                          sheet_again.best_time(), 0.3, "s", sheet_again.ok()));
    const ChildRun* best = first.best_run();
    report.targets.push_back(ratio_target(name + " lot list: 1,000 lines with the index built at first use",
                                          first.best_time(), 0.3, "s", first.ok()));
    report.targets.push_back(ratio_target(name + " lot list: index memory per parcel",
                                          best ? best->number("index_bytes_per_parcel") : NAN, 12, "bytes",
                                          first.ok()));
    report.notes.push_back("The lot-list index is built when the dialog first opens on a map, never during the "
                           "load: the load rows do not include it.");
}

// "다른 형식으로 저장" on the large map: 500 selected parcels saved for Google Earth,
// as a PDF sheet and as a CSV corner table, each a row of its own from the same runs.
void add_export_parts(const RunOptions& o, const std::string& map, const std::string& name, Report& report)
{
    warm_cache(map);
    std::vector<ChildRun> runs;
    for (int r = 0; r < o.repeat_large; ++r)
        runs.push_back(logged("other formats " + name, child_args(o, {"export", map, "500", o.key})));
    // Makes the row of one format out of runs that saved all three. `key` is the prefix of the
    // child's values: "kmz" reads kmz_s, kmz_bytes and kmz_report.
    const auto row = [&](const std::string& part, const char* key, const std::string& what) {
        Measured m{part, name, true, {}};
        for (ChildRun run : runs) {
            char size[200];
            std::snprintf(size, sizeof size, "%s; %.1f MiB", what.c_str(),
                          run.number(std::string(key) + "_bytes") / 1048576.0);
            std::string detail = size;
            // Wrapped in std::string because comparing a const char* with a literal would compare
            // addresses, not text.
            if (std::string(key) == "pdf") {
                char turn[120];
                std::snprintf(turn, sizeof turn, "; longest turn of the event loop %.3f s",
                              run.number("pdf_longest_turn_s"));
                detail += turn;
            }
            // Each format has a report of its own, so the status is replaced too, as well as the
            // time; otherwise the three rows would share whatever the process gave last.
            run.values["status"] = run.text(std::string(key) + "_report");
            run.values["time_s"] = run.text(std::string(key) + "_s");
            run.values["detail"] = detail;
            m.runs.push_back(run);
        }
        return m;
    };
    const Measured kmz = row("other formats: 500 parcels to Google Earth KMZ (command to written file)", "kmz",
                             "KMZ");
    const Measured pdf = row("other formats: 500 parcels to the PDF parcel sheet (command to written file)", "pdf",
                             "PDF");
    const Measured csv = row("other formats: 500 parcels to the CSV corner table (command to written file)", "csv",
                             "CSV");
    report.parts.insert(report.parts.end(), {kmz, pdf, csv});
    report.targets.push_back(ratio_target(name + " KMZ of 500 parcels", kmz.best_time(), 2.0, "s", kmz.ok()));
    report.targets.push_back(ratio_target(name + " PDF sheet of 500 parcels", pdf.best_time(), 10.0, "s", pdf.ok()));
    report.targets.push_back(ratio_target(name + " CSV corner table of 500 parcels", csv.best_time(), 1.0, "s",
                                          csv.ok()));
}

// Takes its argument by value, since sorting must not disturb the caller's order.
double median_of(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    // With an even count the upper of the two middle values is taken, not their mean: 1, 2, 3, 4
    // gives 3, and two rounds give the slower one. An empty list gives NAN, as there is no index 0
    // to read.
    return values.empty() ? NAN : values[values.size() / 2];
}

// The load with its checks of the datum and the PNUs against the load without them,
// from runs of the same rounds: medians of time and CPU time, and the ratio.
std::string checks_note(const Measured& with, const Measured& without)
{
    // Collects one value from every run, not from the best only. The two loads differ by little,
    // and a median over the rounds is swayed less by a single lucky or disturbed run.
    const auto medians = [](const Measured& m, const char* key) {
        std::vector<double> values;
        for (const ChildRun& r : m.runs)
            values.push_back(r.number(key));
        return median_of(values);
    };
    const double t_with = medians(with, "time_s"), t_without = medians(without, "time_s");
    const double c_with = medians(with, "cpu_s"), c_without = medians(without, "cpu_s");
    // Whether the checks warn is read from the best run alone, and `any` may be null; the text
    // then says that there was no warning.
    const ChildRun* any = with.best_run();
    char buf[600];
    std::snprintf(buf, sizeof buf,
                  "Datum and PNU checks on the %s map (%zu rounds, interleaved): median load %.3f s with them, %.3f s "
                  "without (%.3fx); median CPU %.3f s with, %.3f s without (%.3fx). The checks alone, run again on the "
                  "loaded map: median %.4f s, CPU %.4f s (%s).",
                  with.map.c_str(), with.runs.size(), t_with, t_without, t_with / t_without, c_with, c_without,
                  c_with / c_without, medians(with, "checks_s"), medians(with, "checks_cpu_s"),
                  any && any->number("checks_warned") > 0 ? "they warn on this map: the longest road"
                                                           : "no warning on this map");
    return buf;
}

// Prepares the environment and the maps, runs the parts that the options ask for, and prints one
// report. Returns 1 if a map or the archive cannot be made or if a row of the report failed. A
// missed target does not change the exit code; it is seen only in the report.
int run_all(const RunOptions& o)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    fs::create_directories(o.data);
    if (!std::getenv("XDG_RUNTIME_DIR")) {
        // Qt wants one and complains on every start without it.
        const fs::path runtime = o.data / "xdg-runtime";
        fs::create_directories(runtime);
        // Qt expects this directory to be open to its owner alone. `replace` sets exactly these
        // rights, so bits that the umask left for group and others go away, also on a directory
        // from an earlier run.
        fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }
    std::vector<long long> sizes{o.small, o.large};
    if (o.huge > 0)
        sizes.push_back(o.huge);
    // The other formats are saved from the large map only, so the remaining maps need not be
    // generated, which can take long on a new data directory.
    if (o.export_only)
        sizes = {o.large};
    // All maps are made before anything is measured, so generating one does not fall into a
    // timing. The header also needs them: map_line reads their file sizes.
    for (long long n : sizes)
        if (!ensure_map(o, n)) {
            std::fprintf(stderr, "bench: cannot make the map of %lld parcels\n", n);
            return 1;
        }
    // Only the small map is zipped, as only its loads are repeated from an archive. The header's
    // ZIP line below has the same condition; the two must be changed together, or the line would
    // show "?" for a file that was not made.
    if (!o.export_only && !o.map_only && !ensure_zip(o, o.small)) {
        std::fprintf(stderr, "bench: cannot zip the map of %lld parcels\n", o.small);
        return 1;
    }

    // Read after the maps are made and before the first measured part. The second reading is taken
    // when the notes are written, so the two stand around the measuring.
    const std::string load_before = load_average();
    Report report;
    report.header_lines = machine_lines(o);
    report.header_lines.push_back("");
    for (long long n : sizes)
        report.header_lines.push_back(map_line(o, n));
    if (!o.export_only && !o.map_only) {
        std::error_code ec;
        const auto bytes = fs::file_size(zip_path(o, o.small), ec);
        report.header_lines.push_back("ZIP " + short_count(o.small) + ": " + zip_path(o, o.small).filename().string() +
                                      ", the same map's .shp, .shx, .dbf and .prj deflated by GDAL, " +
                                      (ec ? std::string("?") : format_mib(long(bytes / 1024))) + " MiB.");
    }

    const std::string small_map = map_path(o, o.small).string();
    const std::string large_map = map_path(o, o.large).string();
    const std::string ref_exe = (executable_dir() / "navrik_bench_ogr_reference").string();
    const std::string small_name = short_count(o.small), large_name = short_count(o.large);

    if (!o.preview_only && !o.lotlist_only && !o.export_only && !o.map_only) {
        // Loads and their yardsticks, interleaved so that a busy moment of the
        // machine does not fall on one side only.
        // With `zip`, the same map is also loaded from its archive, in the same rounds.
        // With `unchecked`, the load without its checks of the datum and the PNUs too,
        // in the same rounds, first and second in turn.
        auto measure_loads = [&](const std::string& shp, const std::string& name, int repeat,
                                 Measured& ours, Measured& ref, Measured& ogr, bool with_ogr2ogr,
                                 Measured* zipped = nullptr, Measured* unchecked = nullptr) {
            warm_cache(shp);
            // The Measured objects are handed in empty and get their titles here. The last flag is
            // false for ogr2ogr alone, the one program here that is not the project's own and
            // reports no span of its own.
            ours = {"load: path to \"로드 완료\" with the found list filled", name, true, {}};
            ref = {"minimal OGR loop: read, transform to EPSG:4326, keep WKB", name, true, {}};
            ogr = {"ogr2ogr -f GeoJSON /vsistdout/ -t_srs EPSG:4326 > /dev/null", name, false, {}};
            // Worked out whether or not an archive exists; it is used only when `zipped` is given,
            // which is the case for the small map.
            const std::string zip = fs::path(shp).replace_extension(".zip").string();
            if (zipped) {
                warm_file(zip);
                *zipped = {"load from .zip: the same map zipped, path to \"로드 완료\"", name, true, {}};
            }
            if (unchecked)
                *unchecked = {"load without the datum and PNU checks (before them)", name, true, {}};
            for (int r = 0; r < repeat; ++r) {
                ref.runs.push_back(logged("minimal OGR loop " + name, {ref_exe, shp}));
                const auto without = [&] {
                    unchecked->runs.push_back(
                        logged("load without checks " + name, child_args(o, {"load", shp, "--no-place-checks"})));
                };
                // Rounds with an odd number run the unchecked load first, the others second: round
                // 0 is loop, load, unchecked; round 1 is loop, unchecked, load. Neither side then
                // has the place right after the reference loop each time.
                if (unchecked && r % 2 == 1)
                    without();
                ours.runs.push_back(logged("load " + name, child_args(o, {"load", shp})));
                if (unchecked && r % 2 == 0)
                    without();
                if (zipped)
                    zipped->runs.push_back(logged("load from .zip " + name, child_args(o, {"load", zip})));
            }
            // Run once per map, after the rounds, as it is there for comparison and has no target.
            // Its GeoJSON goes to stdout, which must not end up in the report, hence the `true`
            // for discarding it.
            if (with_ogr2ogr)
                ogr.runs.push_back(logged("ogr2ogr " + name,
                                          {"ogr2ogr", "-f", "GeoJSON", "/vsistdout/", "-t_srs", "EPSG:4326", shp},
                                          true));
        };
        Measured load_s, zip_s, ref_s, ogr_s, load_l, ref_l, ogr_l, load_h, ref_h, ogr_h, bare_s, bare_l;
        measure_loads(small_map, small_name, o.repeat, load_s, ref_s, ogr_s, o.ogr2ogr, &zip_s, &bare_s);

        // What a second core buys: the same load held to one core and to two, with
        // as many threads as it may use cores there, as on a PC of that many cores.
        Measured one_core{"load on 1 core (taskset -c 0, 1 thread)", small_name, true, {}};
        Measured two_cores{"load on 2 cores (taskset -c 0,1, 2 threads)", small_name, true, {}};
        for (int r = 0; r < o.repeat; ++r) {
            std::vector<std::string> one = child_args(o, {"load", small_map, "--threads", "1"});
            // Goes in front of the program that child_args already put first: taskset sets the
            // allowed cores and then starts the rest of the line, so the limit holds from the
            // child's first moment.
            one.insert(one.begin(), {"taskset", "-c", "0"});
            one_core.runs.push_back(logged("load on 1 core " + small_name, one));
            std::vector<std::string> two = child_args(o, {"load", small_map, "--threads", "2"});
            two.insert(two.begin(), {"taskset", "-c", "0,1"});
            two_cores.runs.push_back(logged("load on 2 cores " + small_name, two));
        }
        Measured reload{"reload: " + std::to_string(o.reloads) + " loads of the same map in one window, the path written again each time",
                        small_name, true, {}};
        // One process is enough here, since the question is how memory develops from load to load
        // inside it, not which run is fastest.
        reload.runs.push_back(logged("reload " + small_name,
                                     child_args(o, {"reload", small_map, "--count", std::to_string(o.reloads)})));
        measure_loads(large_map, large_name, o.repeat_large, load_l, ref_l, ogr_l, o.ogr2ogr, nullptr, &bare_l);
        // ogr2ogr would take many minutes on a whole province and says nothing new there.
        const std::string huge_name = o.huge > 0 ? short_count(o.huge) : std::string();
        if (o.huge > 0)
            measure_loads(map_path(o, o.huge).string(), huge_name, o.repeat_huge, load_h, ref_h, ogr_h, false);

        Measured search{"search \"" + o.key + "\": on_search to a filled found list", large_name, true, {}};
        // The repeats are passed to the child, which loads the map once for itself; `runs`
        // therefore holds a single entry. The two saves below are done in the same way.
        search.runs.push_back(logged("search " + large_name,
                                     child_args(o, {"search", large_map, o.key, "--repeat", std::to_string(o.repeat)})));
        // The loads of the larger maps came in between and may have pushed the small map's files
        // out of the page cache, so they are read again before the saves.
        warm_cache(small_map);
        Measured merged{"merged save of 10,000 parcels (on_save_gpx, merge option on)", small_name, true, {}};
        merged.runs.push_back(logged("merged save 10k",
                                     child_args(o, {"save", small_map, "merged", "10000", o.key, "--repeat",
                                                    std::to_string(o.repeat)})));
        Measured single{"per-parcel save of 1,000 parcels (on_save_gpx, merge option off)", small_name, true, {}};
        single.runs.push_back(logged("per-parcel save 1k",
                                     child_args(o, {"save", small_map, "single", "1000", o.key, "--repeat",
                                                    std::to_string(o.repeat)})));

        // An assignment, not an append: it sets the order of the first rows and would drop
        // whatever was there. This block has to stay ahead of the add_..._parts calls below.
        report.parts = {load_s, bare_s, zip_s, ref_s, one_core, two_cores, reload};
        if (o.ogr2ogr)
            report.parts.push_back(ogr_s);
        report.parts.insert(report.parts.end(), {load_l, bare_l, ref_l});
        if (o.ogr2ogr)
            report.parts.push_back(ogr_l);
        if (o.huge > 0)
            report.parts.insert(report.parts.end(), {load_h, ref_h});
        report.parts.insert(report.parts.end(), {search, merged, single});

        const bool small_ok = load_s.ok() && ref_s.ok();
        report.targets.push_back(ratio_target(small_name + " load time / minimal OGR loop",
                                              load_s.best_time() / ref_s.best_time(), 0.6, "x", small_ok));
        // peak_kb() is turned into double first; a division of whole numbers would cut a ratio
        // such as 1.3 down to 1.
        report.targets.push_back(ratio_target(small_name + " load peak memory / minimal OGR loop",
                                              double(load_s.peak_kb()) / double(ref_s.peak_kb()), 1.34, "x",
                                              small_ok));
        report.targets.push_back(ratio_target(small_name + " load time from .zip / unpacked",
                                              zip_s.best_time() / load_s.best_time(), 1.15, "x",
                                              zip_s.ok() && load_s.ok()));
        // Here a larger number is better: 3.0 s on one core and 2.0 s on two give 1.50x. It is a
        // note without a limit, as the gain depends on the machine.
        if (one_core.ok() && two_cores.ok()) {
            char buf[200];
            std::snprintf(buf, sizeof buf, "A second core makes the %s load %.2fx as fast (%.3f s on one core, %.3f s on two).",
                          small_name.c_str(), one_core.best_time() / two_cores.best_time(), one_core.best_time(),
                          two_cores.best_time());
            report.notes.push_back(buf);
        }
        if (const ChildRun* run = reload.best_run(); run && reload.ok()) {
            const double first = run->number("rss_kb_1");
            const double third = run->number("rss_kb_3");
            const double last = run->number("rss_kb_" + std::to_string(o.reloads));
            // The comparisons in the last argument are false for 0 and for NaN alike, so a size
            // the child did not report makes the target unknown. The first load may be outgrown by
            // a fifth.
            report.targets.push_back(ratio_target("reload: resident size after the last load / after the first",
                                                  last / first, 1.2, "x", first > 0 && last > 0));
            // A limit of 1.0 leaves no room for growth: once three loads have filled the caches
            // and pools, further loads of the same map should not raise the resident size.
            report.targets.push_back(ratio_target("reload: resident size after the last load / after the third",
                                                  last / third, 1.0, "x", third > 0 && last > 0));
        }
        // At the default sizes the large map has ten times the parcels, so 10.5 allows growth just
        // above linear. The limit is fixed and does not follow other values of `--small` and
        // `--large`.
        report.targets.push_back(ratio_target(large_name + " load time / " + small_name + " load time",
                                              load_l.best_time() / load_s.best_time(), 10.5, "x",
                                              load_l.ok() && load_s.ok()));
        // Does not go through ratio_target because the limit is in decimal gigabytes and the
        // measured value in MiB; it shows the limit in both. 1.0 GB is 1e9 bytes and appears as
        // "<= 1.0 GB (954 MiB)".
        auto peak_target = [&](const std::string& name, const Measured& load, double gb) {
            Target t;
            t.what = name + " load peak memory";
            t.known = load.ok();
            t.measured = format_mib(load.peak_kb()) + " MiB";
            char limit[64];
            std::snprintf(limit, sizeof limit, "<= %.1f GB (%.0f MiB)", gb, gb * 1e9 / 1048576.0);
            t.limit = limit;
            // Compared in bytes, the unit both sides can be brought to without rounding: KiB times
            // 1024 against GB times 1e9.
            t.met = t.known && double(load.peak_kb()) * 1024.0 <= gb * 1e9;
            report.targets.push_back(t);
        };
        peak_target(large_name, load_l, 1.0);
        // No higher than before the load was spread over the cores.
        report.targets.push_back(ratio_target(large_name + " load peak memory", double(load_l.peak_kb()) / 1024.0,
                                              865, "MiB", load_l.ok()));
        report.targets.push_back(ratio_target(large_name + " load time / minimal OGR loop",
                                              load_l.best_time() / ref_l.best_time(), 0.6, "x",
                                              load_l.ok() && ref_l.ok()));
        if (o.huge > 0) {
            peak_target(huge_name, load_h, 1.7);
            report.targets.push_back(ratio_target(huge_name + " load peak memory",
                                                  double(load_h.peak_kb()) / 1024.0, 1341, "MiB", load_h.ok()));
            report.targets.push_back(ratio_target(huge_name + " load time / minimal OGR loop",
                                                  load_h.best_time() / ref_h.best_time(), 0.6, "x",
                                                  load_h.ok() && ref_h.ok()));
        }
        report.targets.push_back(ratio_target(
            "search listing " + format_count((long long)(search.ok() ? search.best_run()->number("found_rows") : 0)) +
                " matches on " + large_name,
            search.best_time(), 0.2, "s", search.ok()));
        report.targets.push_back(ratio_target("merged save of 10,000 parcels", merged.best_time(), 1.0, "s", merged.ok()));
        report.targets.push_back(ratio_target("per-parcel save of 1,000 parcels", single.best_time(), 1.0, "s", single.ok()));

        // The pairs hold pointers, so the loop does not copy the runs. The province map is missing
        // because it is not loaded without the checks.
        for (const auto& [with, without] : {std::pair{&load_s, &bare_s}, std::pair{&load_l, &bare_l}})
            if (with->ok() && without->ok())
                report.notes.push_back(checks_note(*with, *without));
        if (small_ok && ogr_s.ok()) {
            char buf[200];
            std::snprintf(buf, sizeof buf, "For comparison, ogr2ogr takes %.2fx and %.2fx the time of our load on the %s and %s maps.",
                          ogr_s.best_time() / load_s.best_time(),
                          ogr_l.ok() && load_l.ok() ? ogr_l.best_time() / load_l.best_time() : NAN,
                          small_name.c_str(), large_name.c_str());
            report.notes.push_back(buf);
        }
        if (small_ok) {
            char buf[200];
            std::snprintf(buf, sizeof buf, "CPU time of our %s load / the minimal loop's: %.2fx (%.3f s / %.3f s).",
                          small_name.c_str(), load_s.best_run()->number("cpu_s") / ref_s.best_run()->number("cpu_s"),
                          load_s.best_run()->number("cpu_s"), ref_s.best_run()->number("cpu_s"));
            report.notes.push_back(buf);
        }
    }

    // From here on each function appends its own rows, targets and notes to the report. With
    // `--preview-only` this block is skipped by none of its conditions, while the loads above and
    // the lot-list and export rows are.
    if (!o.lotlist_only && !o.export_only && !o.map_only)
        add_preview_parts(o, large_map, large_name, report);
    // Also runs with `--preview-only`, not just in a full run and with `--map-only`. It covers
    // every size in `sizes`, where the neighbouring parts use the large map alone.
    if (!o.lotlist_only && !o.export_only)
        add_map_parts(o, sizes, report);
    if (!o.preview_only && !o.export_only && !o.map_only)
        add_lotlist_parts(o, large_map, large_name, report);
    if (!o.preview_only && !o.lotlist_only && !o.map_only)
        add_export_parts(o, large_map, large_name, report);

    report.notes.push_back("Time s of the load, the loop and the search/save is the measured span inside the process "
                           "(start-up excluded; GDAL drivers registered before); ogr2ogr's is its whole run.");
    report.notes.push_back("Peak RSS (process) is the kernel's maximum resident set of the part's process; "
                           "(part) is the peak within the measured span only, where a load or setup came before it.");

    report.notes.push_back("Load average (1, 5, 15 min) at the start: " + load_before + "; at the end: " +
                           load_average() + ". On a machine busy with other work the times grow.");
    // Rendered once, so the text on stdout and the one written to the `--out` file are the same.
    // Progress went to stderr, which allows stdout to be piped straight into a document.
    const std::string text = render_markdown(report);
    std::cout << text << std::flush;
    if (!o.out.empty())
        std::ofstream(o.out) << text;
    bool all_ok = true;
    for (const Measured& m : report.parts)
        all_ok = all_ok && m.ok();
    return all_ok ? 0 : 1;
}

// Accepts a whole positive decimal number and nothing behind it: "12" passes, while "12x", "0",
// "-3" and an empty text are refused. `value` is written even then, so callers must look at the
// result first.
bool parse_int(const char* text, long long& value)
{
    char* end = nullptr;
    value = std::strtoll(text, &end, 10);
    return end != text && *end == '\0' && value > 0;
}

}  // namespace

// Reads the options into two sets and then picks the subcommand by its name and its number of
// positional arguments. `run` is for the driver, `part` for a measured child. An option that the
// chosen subcommand has no use for is accepted and has no effect.
int main(int argc, char** argv)
{
    if (argc < 2)
        return usage();
    const std::string command = argv[1];
    std::vector<std::string> positional;
    RunOptions run;
    // A sibling of the directory that holds the program: /x/build/bin/navrik_bench gives
    // /x/build/bench-data. Set before the loop so that `--data` can replace it.
    run.data = executable_dir().parent_path() / "bench-data";
    PartOptions part;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        long long v = 0;
        // Moves `i` on, so the loop does not see the value as an argument again, and gives null at
        // the end of the line. The next word is taken as it is: `--key --core` searches for
        // "--core".
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (a == "--core") {
            // Set in both because the flag has two readers: run_all hands it to its children
            // through child_args, and in a child the part itself follows it.
            run.core = part.core = true;
        } else if (a == "--no-place-checks") {
            part.place_checks = false;
        } else if (a == "--no-ogr2ogr") {
            run.ogr2ogr = false;
        } else if (a == "--no-huge") {
            run.huge = 0;
        } else if (a == "--preview-only") {
            run.preview_only = true;
        } else if (a == "--lotlist-only") {
            run.lotlist_only = true;
        } else if (a == "--export-only") {
            run.export_only = true;
        } else if (a == "--map-only") {
            run.map_only = true;
        } else if (a == "--threads" || a == "--count") {
            const char* t = value();
            if (!t || !parse_int(t, v))
                return usage();
            if (a == "--threads")
                part.threads = int(v);
            else
                run.reloads = int(v);
        } else if (a == "--repeat" || a == "--repeat-large" || a == "--repeat-huge" || a == "--small" ||
                   a == "--large" || a == "--huge") {
            const char* t = value();
            if (!t || !parse_int(t, v))
                return usage();
            if (a == "--repeat")
                run.repeat = part.repeat = int(v);
            else if (a == "--repeat-large")
                run.repeat_large = int(v);
            else if (a == "--repeat-huge")
                run.repeat_huge = int(v);
            else if (a == "--small")
                run.small = v;
            else if (a == "--large")
                run.large = v;
            else
                run.huge = v;
        } else if (a == "--data" || a == "--key" || a == "--out") {
            const char* t = value();
            if (!t)
                return usage();
            if (a == "--data")
                run.data = t;
            else if (a == "--key")
                run.key = t;
            else
                run.out = t;
        } else if (a.rfind("--", 0) == 0) {
            // Comes after the known options, so a mistyped one ends the program and is not taken
            // for a file name. It also means that a positional KEY cannot begin with two dashes.
            return usage();
        } else {
            positional.push_back(a);
        }
    }

    // Each test asks for the exact number of positional arguments. One too many or too few matches
    // nothing and ends in usage() at the bottom.
    if (command == "run" && positional.empty())
        return run_all(run);
    if (command == "load" && positional.size() == 1)
        return part_load(positional[0], part);
    if (command == "reload" && positional.size() == 1)
        return part_reload(positional[0], run.reloads, part);
    if (command == "search" && positional.size() == 2)
        return part_search(positional[0], positional[1], part);
    if (command == "preview" && positional.size() == 1)
        return part_preview(positional[0], part);
    if (command == "lotlist" && positional.size() == 1)
        return part_lotlist(positional[0], part);
    if (command == "map" && positional.size() == 1)
        return part_map(positional[0], part);
    long long count = 0;
    // The number is parsed last, after the name and the count of arguments have matched, so
    // positional[1] is sure to exist when it is read.
    if (command == "export" && positional.size() == 3 && parse_int(positional[1].c_str(), count))
        return part_export(positional[0], int(count), positional[2], part);
    if (command == "save" && positional.size() == 4 &&
        (positional[1] == "merged" || positional[1] == "single") && parse_int(positional[2].c_str(), count))
        return part_save(positional[0], positional[1] == "merged", int(count), positional[3], part);
    return usage();
}
