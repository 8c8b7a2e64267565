// The map the work is picked from, measured by its core calls: what the map window
// asks of ParcelPreview on each frame, click and rubber band. Painting is the
// widget's and is not in these spans (the preview rows measure painted frames).

#include "bench_map.h"

#include "bench_memory.h"
#include "bench_parts.h"

#include "app/gdal_proj_env.h"
#include "cadastral/cadastral_load.h"
#include "cadastral/gdal_owners.h"
#include "cadastral/load_threads.h"
#include "preview/parcel_preview.h"
#include "preview/preview_scene.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>

namespace navrik::bench {

namespace {

using Clock = std::chrono::steady_clock;

// steady_clock cannot jump, so a change of the system time does not distort a span.
double seconds_since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void put(const char* key, double value)
{
    std::printf("%s=%.6f\n", key, value);
}

void put(const char* key, const std::string& value)
{
    std::printf("%s=%s\n", key, value.c_str());
}

// Metres a pixel at a scale of 1:`scale` on a 96-dpi screen.
double metres_per_pixel_at(double scale)
{
    // An inch is 0.0254 m and holds 96 pixels: 1:5,000 gives 5000 * 0.0254 / 96 = 1.323 m a pixel,
    // so the 1,280 pixels of kWidth span about 1,693 m; 1:500 shows a tenth of that.
    return scale * 0.0254 / 96.0;
}

constexpr double kWidth = 1280, kHeight = 800;  // the map canvas of a maximised window

// One time per frame, kept apart for the median and the maximum; the counts are means, since
// frames() adds each frame's count already divided by the number of places.
struct Frames {
    std::vector<double> times;
    double detailed = 0, blobs = 0, labels = 0, marks = 0;
};

}  // namespace

// Loads the map by core_load, times the first opening, then rectangles, picks and frames on that
// same preview, and prints the results under the keys add_map_rows reads. The order matters: the
// frames are built with the selection the rectangle step leaves, and the random draws come from
// one generator in sequence.
int part_map(const std::string& shp_path, const PartOptions& options)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    _set_gdal_proj_env();
    ensure_gdal_drivers();
    // Qt keeps referring to argc and argv as long as the application object lives, hence the
    // statics. The object must exist before the font metrics below are made.
    static int qt_argc = 1;
    static char qt_name[] = "navrik_bench";
    static char* qt_argv[] = {qt_name, nullptr};
    QGuiApplication application(qt_argc, qt_argv);
    // The machine is shared: no more than four load threads unless asked.
    set_load_threads(options.threads > 0 ? options.threads : std::min(4, load_threads()));

    CoreLoad load;
    if (!core_load(QString::fromStdString(shp_path), load)) {
        put("status", load.status.toStdString());
        // _exit does not flush stdio, so the status line could be lost without this.
        std::fflush(stdout);
        _exit(1);
    }
    const double n = double(load.items.size());
    put("items", n);
    // The window's label font sizes the lot numbers, as the widget's metrics would.
    const QFontMetricsF metrics{QFont()};
    const SceneText text{[&](const QString& t) { return QSizeF(metrics.horizontalAdvance(t), metrics.height()); },
                         [&](const QString& t) { return QSizeF(metrics.horizontalAdvance(t), metrics.height()); }};

    // The first opening on the whole map: the index is built, then its first frame.
    const long before = current_rss_kb();
    reset_peak_rss();
    const double cpu_start = process_cpu_s();
    auto start = Clock::now();
    ParcelPreview preview;
    preview.set_items(load.items, {});
    preview.set_found(load.found);
    const ParcelIndex& index = preview.index();
    // Covers set_items and set_found as well as index(); time_s runs on from the same start
    // through the fitted view and one scene.
    const double index_s = seconds_since(start);
    ViewTransform view;
    view.set_viewport(QSizeF(kWidth, kHeight));
    view.fit(index.extent(), 10);
    const std::size_t first_detailed = build_scene(preview, view, text).detailed;
    put("time_s", seconds_since(start));
    put("cpu_s", process_cpu_s() - cpu_start);
    put("index_s", index_s);
    put("phase_peak_kb", double(peak_rss_kb()));
    put("rss_before_kb", double(before));
    put("rss_after_kb", double(current_rss_kb()));
    put("index_bytes_per_parcel", double(index.memory_bytes()) / n);
    // KiB turned into bytes and spread over the parcels: a growth of 62,500 KiB on 2,000,000
    // parcels is 62500 * 1024 / 2000000 = 32 bytes each, just within the limit add_map_rows sets.
    const double map_bytes = double(current_rss_kb() - before) * 1024.0 / n;
    put("map_rss_bytes_per_parcel", map_bytes);
    put("first_detailed", double(first_detailed));

    const GeoBox extent = index.extent();
    // A fixed seed repeats the same places on each run. A draw added or moved shifts the later
    // places and parcels, and the times no longer compare with earlier results.
    std::mt19937 random(1);
    // Places on the map, away from its edges so a view there is full of parcels.
    std::uniform_real_distribution<double> fx(0.2, 0.8), fy(0.2, 0.8);
    auto some_place = [&] {
        // Braces evaluate left to right, so x is drawn before y; the distributions keep the point
        // in the middle 60 % of each side.
        return XY{extent.min_x + fx(random) * extent.width(), extent.min_y + fy(random) * extent.height()};
    };

    // A rectangle of about 10,000 parcels around `at`: a square sized from the count
    // the index gives, twice corrected.
    auto block_around = [&](XY at) {
        // The first guess assumes even density: with 1,000,000 parcels the square gets 1 % of the
        // extent's area.
        double half = std::sqrt(10000.0 / n * extent.width() * extent.height()) / 2;
        GeoBox box;
        for (int i = 0; i < 3; ++i) {
            box = GeoBox{at.x - half, at.y - half, at.x + half, at.y + half};
            const double count = double(index.query(box).size());
            // The count grows with the area, the square of the side, hence the root: finding 2,500
            // parcels doubles the side. An empty box counts as 1, which avoids dividing by zero
            // and widens the side a hundredfold.
            half *= std::sqrt(10000.0 / std::max(count, 1.0));
        }
        return GeoBox{at.x - half, at.y - half, at.x + half, at.y + half};
    };

    // Rectangles of about 10,000 parcels at eight places, each three times.
    std::vector<double> rects;
    double rect_parcels = 0;
    Positions block;
    for (int place = 0; place < 8; ++place) {
        const GeoBox box = block_around(some_place());
        for (int r = 0; r < 3; ++r) {
            start = Clock::now();
            block = preview.parcels_meeting(box);
            rects.push_back(seconds_since(start));
        }
        // The three repeats ask for the same box, so its count enters once per place; the eighths
        // add up to the mean over the places.
        rect_parcels += double(block.size()) / 8;
    }
    // The last block stays selected, as after a Shift+drag.
    preview.set_selection(block);

    // The parcel under a point: at 1,000 places anywhere on the map (land or not) and
    // at the middles of 1,000 parcels.
    std::vector<double> picks;
    double hits = 0;
    std::uniform_int_distribution<qsizetype> any(0, qsizetype(n) - 1);
    for (int i = 0; i < 2000; ++i) {
        XY at;
        if (i % 2 == 0) {
            std::uniform_real_distribution<double> ux(extent.min_x, extent.max_x), uy(extent.min_y, extent.max_y);
            at = {ux(random), uy(random)};
        } else {
            const GeoBox b = index.box_of(any(random));
            at = {b.centre_x(), b.centre_y()};
        }
        start = Clock::now();
        const qsizetype p = preview.parcel_at(at.x, at.y);
        picks.push_back(seconds_since(start));
        // A negative position means no parcel there; the comparison adds 1 or 0.
        hits += p >= 0;
    }

    // Frames: the whole map, then 1:5,000 and 1:500 at twelve places each, with the
    // parcel in the middle current (as after a click there).
    auto frames = [&](double scale, int places) {
        Frames f;
        for (int i = 0; i < places; ++i) {
            // A scale of 0 stands for the whole map fitted to the viewport; a positive one moves
            // to a newly drawn place.
            if (scale > 0) {
                const XY at = some_place();
                view.set_centre(at.x, at.y);
                view.set_metres_per_pixel(metres_per_pixel_at(scale));
                preview.show(preview.parcel_at(at.x, at.y));
            } else {
                view.fit(extent, 10);
            }
            // The clock starts after the view is placed and the current parcel looked up, so
            // parcel_at and show stay out of the frame's time.
            start = Clock::now();
            const PreviewScene scene = build_scene(preview, view, text);
            f.times.push_back(seconds_since(start));
            f.detailed += double(scene.detailed) / places;
            f.blobs += double(scene.blobs.size()) / places;
            f.labels += double(scene.labels.size()) / places;
            f.marks += double(scene.found_marks.size() + scene.selected_marks.size()) / places;
        }
        return f;
    };
    const Frames whole = frames(0, 5);
    const Frames at5000 = frames(5000, 12);
    const Frames at500 = frames(500, 12);

    // The suffixes and the three keys must match what add_map_rows looks up, such as v5000_max_s.
    auto put_frames = [&](const std::string& key, const Frames& f) {
        put((key + "_s").c_str(), median(f.times));
        put((key + "_max_s").c_str(), maximum(f.times));
        put((key + "_detailed").c_str(), f.detailed);
        put((key + "_blobs").c_str(), f.blobs);
        put((key + "_labels").c_str(), f.labels);
        put((key + "_marks").c_str(), f.marks);
    };
    put_frames("whole", whole);
    put_frames("v5000", at5000);
    put_frames("v500", at500);
    put("pick_median_s", median(picks));
    put("pick_max_s", maximum(picks));
    put("pick_hits", hits);
    put("rect_median_s", median(rects));
    put("rect_max_s", maximum(rects));
    put("rect_parcels", rect_parcels);
    put("found", double(preview.found().size()));
    char detail[400];
    std::snprintf(detail, sizeof detail,
                  "index built in %.3f s, %.1f bytes/parcel; RSS +%.1f bytes/parcel; whole-map frame %.4f s "
                  "(%.0f in detail, %.0f blobs)",
                  index_s, double(index.memory_bytes()) / n, map_bytes,
                  median(whole.times), whole.detailed, whole.blobs);
    put("detail", detail);
    // _exit leaves stdio unflushed. The status is 0 when a pick hit a parcel and the rectangles
    // held more than 5,000 parcels on average.
    std::fflush(stdout);
    // Freeing millions of parcels one by one would only make the driver wait.
    _exit(hits > 0 && rect_parcels > 5000 ? 0 : 1);
}

namespace {

// Turns a value into a target row. NAN, which value() gives without a run, and -1, the median of
// nothing, make it unknown and so not met. A value of 0.04 against 0.05 s reads "0.0400 s" and "<=
// 0.05 s" and is met.
Target limit_target(const std::string& what, double value, double limit, const std::string& unit, bool known)
{
    Target t;
    t.what = what;
    t.known = known && std::isfinite(value) && value >= 0;
    char buf[64];
    std::snprintf(buf, sizeof buf, unit == "s" ? "%.4f %s" : "%.1f %s", value, unit.c_str());
    t.measured = buf;
    std::snprintf(buf, sizeof buf, "<= %g %s", limit, unit.c_str());
    t.limit = buf;
    t.met = t.known && value <= limit;
    return t;
}

}  // namespace

// Builds six rows from the same runs: the opening as measured, and five made by span for the later
// steps. The targets then take their numbers from the run best_run picks.
void add_map_rows(const std::string& name, const std::vector<ChildRun>& runs, bool large, Report& report)
{
    const Measured opening_runs{"map: first opening on the whole map (index built, then a whole-map frame; core calls)", name,
                     true, runs};
    const Measured& opening = opening_runs;
    const ChildRun* best = opening.best_run();
    // Without a best run this gives NAN, which limit_target marks unknown.
    auto value = [&](const std::string& key) { return best ? best->number(key) : NAN; };
    // Rows of their own for the later spans, from the same runs.
    auto span = [&](const std::string& part, const std::string& key, const std::string& max_key,
                    const std::string& what) {
        Measured m{part, name, true, {}};
        // Each run is copied, so giving it another time_s and detail leaves the caller's runs and
        // the opening row as they are. The dropped keys describe the opening and would be wrong
        // under another span.
        for (ChildRun run : runs) {
            char detail[300];
            std::snprintf(detail, sizeof detail, "%s; max %.4f s", what.c_str(), run.number(max_key));
            run.values["time_s"] = run.text(key);
            run.values["detail"] = detail;
            for (const char* drop : {"cpu_s", "phase_peak_kb", "rss_before_kb", "rss_after_kb"})
                run.values.erase(drop);
            m.runs.push_back(run);
        }
        return m;
    };
    auto frame_what = [&](const std::string& key, const char* how) {
        char buf[300];
        std::snprintf(buf, sizeof buf, "%s; on average %.0f parcels in detail, %.0f blobs, %.0f labels, %.0f marks",
                      how, value(key + "_detailed"), value(key + "_blobs"), value(key + "_labels"),
                      value(key + "_marks"));
        return std::string(buf);
    };
    char buf[300];
    const Measured whole = span("map: whole-map frame (build_scene, 1280 x 800)", "whole_s", "whole_max_s",
                                frame_what("whole", "median of 5"));
    const Measured at5000 = span("map: 1:5,000 frame (build_scene, 1280 x 800, 96 dpi)", "v5000_s", "v5000_max_s",
                                 frame_what("v5000", "median of 12 places, the parcel in the middle current"));
    // frame_what formats into a buffer of its own, so this one can be passed to it as the source.
    std::snprintf(buf, sizeof buf, "median of 12 places %.3f ms, the parcel in the middle current",
                  value("v500_s") * 1000);
    const Measured at500 = span("map: 1:500 frame (build_scene, 1280 x 800, 96 dpi)", "v500_s", "v500_max_s",
                                frame_what("v500", buf));
    std::snprintf(buf, sizeof buf,
                  "median of 2,000 points (half anywhere on the map, half in parcels) %.3f ms, %.0f on a parcel",
                  value("pick_median_s") * 1000, value("pick_hits"));
    const Measured pick = span("map: the parcel under a point (parcel_at)", "pick_median_s", "pick_max_s", buf);
    std::snprintf(buf, sizeof buf, "median of 24 (8 places, 3 times), on average %.0f parcels", value("rect_parcels"));
    const Measured rect =
        span("map: the parcels meeting a rectangle of about 10,000 (parcels_meeting)", "rect_median_s", "rect_max_s", buf);
    for (const Measured* m : {&opening, &whole, &at5000, &at500, &pick, &rect})
        report.parts.push_back(*m);

    const bool ok = opening.ok();
    if (large)
        report.targets.push_back(limit_target(name + " map: first opening (index built)", opening.best_time(), 0.5, "s", ok));
    // The slowest frame is held to 0.05 s, twenty frames a second, so a good median cannot hide
    // one slow place.
    for (const auto& [what, key] : {std::pair{"whole-map frame", "whole_max_s"}, std::pair{"1:5,000 frame", "v5000_max_s"},
                                    std::pair{"1:500 frame", "v500_max_s"}})
        report.targets.push_back(limit_target(name + " map: " + what + " (slowest)", value(key), 0.05, "s", ok));
    report.targets.push_back(limit_target(name + " map: parcel under a point (slowest)", value("pick_max_s"), 0.005, "s", ok));
    report.targets.push_back(
        limit_target(name + " map: rectangle of about 10,000 parcels (slowest)", value("rect_max_s"), 0.05, "s", ok));
    report.targets.push_back(limit_target(name + " map: memory per parcel beyond the loaded map (RSS growth)",
                                          value("map_rss_bytes_per_parcel"), 32, "bytes", ok));
}

}  // namespace navrik::bench
