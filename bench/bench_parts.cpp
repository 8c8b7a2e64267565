/*
 * Measures loading, reloading, searching, saving, previewing, lot-list matching and exporting, and
 * prints the results as key=value lines. With the core option a load, search or save goes straight
 * to the library calls, starting at core_load; without it a Session starts the program offscreen
 * and drives the window's own commands, while RecordingDialogs collects the boxes. State is
 * prepared before the clock starts, and where a peak is reported it is reset first. The parts end
 * through finish, whose exit status tells whether the results were plausible.
 */
#include "bench_parts.h"

#include "bench_memory.h"
#include "bench_workbook.h"

#include "app/app.h"
#include "app/application.h"
#include "app/dialogs.h"
#include "app/gdal_proj_env.h"
#include "app/parcel_list_view.h"
#include "app/preview_map_view.h"
#include "app/preview_window.h"
#include "cadastral/cadastral_load.h"
#include "cadastral/datum_shift.h"
#include "cadastral/gdal_owners.h"
#include "cadastral/load_threads.h"
#include "gpx/save_gpx.h"
#include "lotlist/lot_columns.h"
#include "lotlist/lot_index.h"
#include "cadastral/pnu_districts.h"
#include "lotlist/lot_match.h"
#include "places/district_extents.h"
#include "places/legal_dong_table.h"
#include "places/pnu.h"
#include "preview/parcel_address.h"
#include "selection/parcel_search.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unistd.h>
#include <vector>

namespace navrik::bench {

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void put(const char* key, const QString& value)
{
    // One line per value: the driver splits on newlines.
    QString line = value;
    line.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    std::printf("%s=%s\n", key, line.toUtf8().constData());
}

void put(const char* key, double value)
{
    std::printf("%s=%.6f\n", key, value);
}

// Callers cast counts to long long: a long or a size_t converts equally well to double and to long
// long, so the call would be ambiguous without the cast.
void put(const char* key, long long value)
{
    std::printf("%s=%lld\n", key, value);
}

// Four decimals, comma separated: 0.5 and 0.25 give "0.5000,0.2500".
QString join_times(const std::vector<double>& times)
{
    QStringList parts;
    for (double t : times)
        parts << QString::number(t, 'f', 4);
    return parts.join(QLatin1Char(','));
}

// Ends the process at once: freeing millions of parcels one by one would only
// make the driver wait.
[[noreturn]] void finish(bool ok)
{
    // _exit skips the flushing a normal exit does, so lines still in the buffers would be lost.
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(ok ? 0 : 1);
}

// The same, leaving no temporary folder behind.
[[noreturn]] void finish_in(QTemporaryDir& dir, bool ok)
{
    // _exit runs no destructors, so the QTemporaryDir would not delete its folder by itself.
    dir.remove();
    finish(ok);
}

// Every box the window would show, recorded instead of shown.
class RecordingDialogs final : public Dialogs {
public:
    // Returns at once, so the calling code goes on as if the box had been closed. Title and text
    // are joined with ": ", which is why the save checks look for a box that starts with "저장 완료:".
    void message(BoxKind, const QString& title, const QString& text, QWidget*) override
    {
        boxes.push_back(title + QStringLiteral(": ") + text);
    }
    std::optional<QString> open_file(QWidget*, const QString&, const QStringList&) override
    {
        // No value, as from a file dialog that was cancelled.
        return std::nullopt;
    }
    // The file the next save asks for, as the user would pick it.
    std::optional<QString> save_file(QWidget*, const QString&, const QString&, const QStringList&) override
    {
        return save_answer;
    }
    bool open_url(const QUrl&) override { return false; }
    std::optional<int> choose_item(QWidget*, const QString&, const QStringList&) override { return std::nullopt; }

    // It grows with each message and is not emptied here, so a step is judged by the size before
    // and after it.
    std::vector<QString> boxes;
    std::optional<QString> save_answer;
};

// The program's start-up, as main does it, with the window shown offscreen.
class Session {
public:
    // The order is fixed: the platform and the GDAL and PROJ environment are set before the
    // Application is made, the Application exists before the App with its widgets, and the
    // resource folder is given before the window is shown.
    Session()
    {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        _set_gdal_proj_env();
        ensure_gdal_drivers();
        // Qt gets no arguments of ours to interpret.
        static int qt_argc = 1;
        static char qt_name[] = "navrik_bench";
        static char* qt_argv[] = {qt_name, nullptr};
        application_ = std::make_unique<Application>(qt_argc, qt_argv);
        app_ = std::make_unique<App>(&dialogs_);
        // The tables the program ships, where an installed program finds them.
        app_->help_places = [] { return HelpPlaces{QStringLiteral(NAVRIK_RESOURCES), {}, {}}; };
        app_->show();
        settle();
    }

    App& app() { return *app_; }
    RecordingDialogs& dialogs() { return dialogs_; }

    void settle()
    {
        // Handling one event can post another, hence several rounds; they do not wait for timers
        // that are not due yet.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    // The window's own way: writing the path schedules the load on the event
    // loop. Returns once the load has ended.
    bool load_through_events(const QString& path)
    {
        // The observer can be called after this method has returned, so the flag is shared and not
        // a local captured by reference. Each call makes its own flag, so an observer left from an
        // earlier load cannot end this wait.
        auto done = std::make_shared<bool>(false);
        app_->status_var.observe([done](const QString& status) {
            if (status.startsWith(QStringLiteral("로드 완료:")))
                *done = true;
        });
        const std::size_t boxes_before = dialogs_.boxes.size();
        app_->shp_path_var.set(path);
        QElapsedTimer waited;
        waited.start();
        // Ends on the success status, on a new box or after 600,000 ms, which is ten minutes. The
        // result depends on the status alone: a box that comes without it makes the load a
        // failure.
        while (!*done && dialogs_.boxes.size() == boxes_before && waited.elapsed() < 600000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        const bool ok = *done;
        *done = true;  // later status texts do not matter
        settle();
        return ok;
    }

    void report_boxes() const
    {
        put("boxes", static_cast<long long>(dialogs_.boxes.size()));
        if (!dialogs_.boxes.empty())
            put("last_box", dialogs_.boxes.back());
    }

private:
    // Members are destroyed in reverse order: the App goes before the Application its widgets need
    // and before the dialogs it points to.
    RecordingDialogs dialogs_;
    std::unique_ptr<Application> application_;
    std::unique_ptr<App> app_;
};

// The load as the window's load_cadastral makes it, without the window.
}  // namespace

// Runs precheck, read, CRS, name column and items in that order, then a search whose positions
// become the found list. The CRS is restored on the layer before the items are built from it. If
// the precheck stops, false is returned with the reason in out.status and the layer is not filled.
bool core_load(const QString& path, CoreLoad& out)
{
    const LoadPrecheck check = precheck_shapefile_set(path, QStringLiteral("AUTO"));
    if (check.next != LoadPrecheck::Next::Read) {
        out.status = check.stop.status.value_or(QStringLiteral("precheck stopped"));
        return false;
    }
    // The time and memory after each step, to see where a load spends them.
    const auto start = Clock::now();
    // Times are cumulative from the end of the precheck, not per step: if reading takes 2 s and
    // building 3 s, step_read_s is 2 and step_build_s is 5. The later search has no step of its
    // own.
    const auto step = [&](const char* name) {
        std::printf("step_%s_s=%.6f\nstep_%s_rss_kb=%ld\n", name, seconds_since(start), name,
                    current_rss_kb());
    };
    out.layer.emplace(_read_gdf_with_encoding(check.shp_path, QStringLiteral("auto")));
    step("read");
    _restore_crs(*out.layer, QStringLiteral("AUTO"));
    const QString column = choose_name_column(out.layer->attribute_columns(), QString());
    out.items = _build_items_from_gdf(*out.layer, column);
    step("build");
    out.found = search_parcels(out.items, QString()).positions;
    out.status = QStringLiteral("로드 완료: %1건 | CRS: %2").arg(out.items.size()).arg(out.layer->crs_text());
    return true;
}

namespace {

int row_count(App& app)
{
    return app.lst_left->model()->rowCount();
}

// A temporary folder holding links to the map's files, so that the save writes
// there (the output folder is the folder of the path in the window).
QString linked_copy(const QTemporaryDir& dir, const QString& shp_path)
{
    // completeBaseName cuts off the last suffix alone, so "a.b.shp" keeps "a.b" and its companions
    // are found. The links hold absolute paths, since they are followed from another folder. A
    // companion that does not exist is passed over.
    const QFileInfo shp(shp_path);
    const QString base = shp.completeBaseName();
    for (const char* ext : {".shp", ".shx", ".dbf", ".prj"}) {
        const QString from = shp.absolutePath() + QLatin1Char('/') + base + QLatin1String(ext);
        if (QFileInfo::exists(from))
            QFile::link(from, dir.filePath(base + QLatin1String(ext)));
    }
    return dir.filePath(base + QStringLiteral(".shp"));
}

// Run before each round, so a save finds no output of the previous one and report_gpx counts the
// files of the last round alone.
void remove_gpx(const QString& folder)
{
    QDir dir(folder);
    for (const QString& name : dir.entryList({QStringLiteral("*.gpx")}, QDir::Files))
        dir.remove(name);
}

void report_gpx(const QString& folder)
{
    QDir dir(folder);
    long long bytes = 0;
    const QFileInfoList files = dir.entryInfoList({QStringLiteral("*.gpx")}, QDir::Files);
    for (const QFileInfo& f : files)
        bytes += f.size();
    put("gpx_files", static_cast<long long>(files.size()));
    put("gpx_bytes", bytes);
}

// Time, CPU time and memory of a load, under the keys the report reads.
void put_load_span(Clock::time_point start, double cpu_start, long rss_before_kb)
{
    put("time_s", seconds_since(start));
    put("cpu_s", process_cpu_s() - cpu_start);
    put("phase_peak_kb", static_cast<long long>(peak_rss_kb()));
    put("rss_before_kb", static_cast<long long>(rss_before_kb));
    put("rss_after_kb", static_cast<long long>(current_rss_kb()));
}

}  // namespace

// The vector is taken by value because sorting reorders it. An even count gives the upper of the
// two middle values: 4, 1, 3, 2 sorts to 1, 2, 3, 4 and index 2 gives 3. An empty list gives -1.
double median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double maximum(const std::vector<double>& values)
{
    return values.empty() ? -1 : *std::max_element(values.begin(), values.end());
}

// Measures one load in a fresh process, by core_load or by the window's load_cadastral. Both ways
// print the same keys for time, memory, items and found rows, so that their results can be set
// side by side.
int part_load(const std::string& shp_path, const PartOptions& options)
{
    set_load_threads(options.threads);
    const QString path = QString::fromStdString(shp_path);
    if (options.core) {
        ensure_gdal_drivers();
        const long before = current_rss_kb();
        reset_peak_rss();
        CoreLoad load;
        const double cpu_start = process_cpu_s();
        const auto start = Clock::now();
        const bool ok = core_load(path, load);
        put_load_span(start, cpu_start, before);
        put("status", load.status);
        put("items", static_cast<long long>(load.items.size()));
        put("found_rows", static_cast<long long>(load.found.size()));
        finish(ok && !load.items.empty());
    }

    Session session;
    App& app = session.app();
    app.place_checks = options.place_checks;
    // Read after the Session is up, so the memory of Qt and the window does not count as growth of
    // the load.
    const long before = current_rss_kb();
    reset_peak_rss();
    const double cpu_start = process_cpu_s();
    const auto start = Clock::now();
    app.shp_path_var.set(path);  // as typing or the file dialog writes it
    // A direct call keeps the timer's wait out of the time; no events are processed here between
    // writing the path and this call.
    app.load_cadastral();        // what the 50 ms timer then runs
    put_load_span(start, cpu_start, before);
    const QString status = app.status_var.get();
    put("status", status);
    put("items", static_cast<long long>(app._items.size()));
    put("found_rows", static_cast<long long>(row_count(app)));
    session.report_boxes();
    // Which way the checks after the load went: a warning takes their longest road.
    if (!session.dialogs().boxes.empty())
        put("detail", QStringLiteral("box \"%1\"").arg(session.dialogs().boxes.back().left(48)));
    if (options.place_checks && app._gdf) {
        // The datum and PNU checks once more on the loaded map, by their core calls,
        // the tables read from their files as the window reads them at first need:
        // their own cost, which a load's wall time on a busy machine cannot resolve.
        const double checks_cpu = process_cpu_s();
        const auto checks_start = Clock::now();
        const bool datum_box = datum_shift_warning(*app._gdf).has_value();
        const DistrictExtents districts =
            DistrictExtents::from_file(QStringLiteral(NAVRIK_RESOURCES "/sigungu-extents.tsv"));
        const std::optional<PnuMismatch> mismatch = find_pnu_mismatch(*app._gdf, districts);
        if (mismatch) {
            // This table is read just when a mismatch was found, so a map that passes does not pay
            // for it. The warning text is thrown away; its cost is what counts.
            const LegalDongTable dongs =
                LegalDongTable::from_file(QStringLiteral(NAVRIK_RESOURCES "/legal-dong-codes.tsv"));
            (void)pnu_mismatch_warning(*mismatch, dongs, districts);
        }
        put("checks_s", seconds_since(checks_start));
        put("checks_cpu_s", process_cpu_s() - checks_cpu);
        put("checks_warned", static_cast<long long>(datum_box || mismatch));
    }
    // The list shows at most 500 rows: 300 items must give 300 rows, 2,000,000 items must give
    // 500.
    const bool ok = status.startsWith(QStringLiteral("로드 완료:")) && !app._items.empty() &&
                    row_count(app) == int(std::min<std::size_t>(app._items.size(), 500));
    finish(ok);
}

// Loads the same map again and again in one process and prints the resident size after each load,
// so memory that is not given back shows as a rising series. The loop stops at the first load that
// fails.
int part_reload(const std::string& shp_path, int count, const PartOptions& options)
{
    set_load_threads(options.threads);
    const QString path = QString::fromStdString(shp_path);
    Session session;
    App& app = session.app();
    put("rss_before_kb", static_cast<long long>(current_rss_kb()));
    bool ok = true;
    QStringList sizes;
    for (int i = 1; i <= count && ok; ++i) {
        const auto start = Clock::now();
        app.shp_path_var.set(QString());  // the entry cleared, then the path typed again
        ok = session.load_through_events(path) && !app._items.empty();
        const double t = seconds_since(start);  // with the window's 50 ms wait
        const long rss = current_rss_kb();
        std::printf("time_s_%d=%.6f\nrss_kb_%d=%ld\n", i, t, i, rss);
        // The first load is the one compared under time_s; the others have their numbered keys
        // alone.
        if (i == 1)
            put("time_s", t);
        sizes << QString::number(double(rss) / 1024.0, 'f', 0);
    }
    put("status", app.status_var.get());
    put("items", static_cast<long long>(app._items.size()));
    put("detail", QStringLiteral("RSS after each load, MiB: ") + sizes.join(QStringLiteral(", ")));
    session.report_boxes();
    finish(ok);
}

// Repeats one search on a map loaded once, outside the timed span. The core way times
// search_parcels and taking over its positions; the window way times on_search and, apart from it,
// the painting that follows.
int part_search(const std::string& shp_path, const std::string& key,
                const PartOptions& options)
{
    const QString path = QString::fromStdString(shp_path);
    const QString text = QString::fromStdString(key);
    std::vector<double> times;
    long long peak = 0;
    if (options.core) {
        ensure_gdal_drivers();
        CoreLoad load;
        if (!core_load(path, load)) {
            put("status", load.status);
            finish(false);
        }
        SearchResult result;
        Positions rows;  // what the found list would be filled from
        for (int r = 0; r < options.repeat; ++r) {
            reset_peak_rss();
            const auto start = Clock::now();
            result = search_parcels(load.items, text);
            // Moving takes the positions without copying them. The status stays in result and is
            // read after the loop.
            rows = std::move(result.positions);
            times.push_back(seconds_since(start));
            peak = std::max(peak, static_cast<long long>(peak_rss_kb()));
        }
        put("found_rows", static_cast<long long>(rows.size()));
        // The fastest round is reported, as other work on the machine can only add time; times_s
        // keeps them all.
        put("time_s", *std::min_element(times.begin(), times.end()));
        put("times_s", join_times(times));
        put("phase_peak_kb", peak);
        put("status", result.status);
        finish(result.status.startsWith(QStringLiteral("검색 결과:")));
    }

    Session session;
    App& app = session.app();
    if (!session.load_through_events(path)) {
        put("status", app.status_var.get());
        session.report_boxes();
        finish(false);
    }
    app.search_var.set(text);  // as typed into the search entry
    // Whatever the new text sets off on the event loop is done before the first round is timed.
    session.settle();
    std::vector<double> paints;
    for (int r = 0; r < options.repeat; ++r) {
        reset_peak_rss();
        const auto start = Clock::now();
        app.on_search();  // as the search button or Enter runs it
        times.push_back(seconds_since(start));
        // What follows on the event loop before the list is on screen again.
        const auto paint_start = Clock::now();
        // repaint paints before it returns, while update would leave the painting to a later turn
        // of the event loop.
        app.lst_left->viewport()->repaint();
        session.settle();
        paints.push_back(seconds_since(paint_start));
        peak = std::max(peak, static_cast<long long>(peak_rss_kb()));
    }
    const QString status = app.status_var.get();
    put("time_s", *std::min_element(times.begin(), times.end()));
    put("times_s", join_times(times));
    put("paint_s", *std::min_element(paints.begin(), paints.end()));
    put("phase_peak_kb", peak);
    put("status", status);
    put("found_rows", static_cast<long long>(row_count(app)));
    put("items", static_cast<long long>(app._items.size()));
    session.report_boxes();
    // The status must name the same number of rows as the list holds, and an empty result counts
    // as a failure.
    finish(status == QStringLiteral("검색 결과: %1건").arg(row_count(app)) && row_count(app) > 0);
}

// Saves the first `count` parcels that match `key`, either merged into one file or not. The map is
// reached through links in a temporary folder, so the GPX files land there and the map's own
// folder stays untouched. Each way out goes through finish_in, which removes that folder.
int part_save(const std::string& shp_path, bool merged, int count,
              const std::string& key, const PartOptions& options)
{
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        finish_in(dir, false);
    }
    const QString path = linked_copy(dir, QString::fromStdString(shp_path));
    const QString text = QString::fromStdString(key);
    std::vector<double> times;
    long long peak = 0;
    bool ok = true;

    if (options.core) {
        ensure_gdal_drivers();
        CoreLoad load;
        if (!core_load(path, load)) {
            put("status", load.status);
            finish_in(dir, false);
        }
        Positions selection = search_parcels(load.items, text).positions;
        if (qsizetype(selection.size()) < count) {
            std::fprintf(stderr, "only %zu parcels match\n", selection.size());
            finish_in(dir, false);
        }
        // Checked above to be no longer than the matches, so this cuts the list and never pads it
        // with zero positions.
        selection.resize(std::size_t(count));
        SaveOptions save;
        save.shp_path_text = path;
        save.corner_angle_text = QStringLiteral("12");
        save.corners_only = true;
        save.merge_one = merged;
        Outcome outcome;
        for (int r = 0; r < options.repeat; ++r) {
            remove_gpx(dir.path());
            reset_peak_rss();
            const auto start = Clock::now();
            outcome = save_gpx(load.items, selection, save);
            times.push_back(seconds_since(start));
            peak = std::max(peak, static_cast<long long>(peak_rss_kb()));
            // One failed round is remembered, even if later rounds succeed.
            ok = ok && outcome.box && outcome.box->title == QStringLiteral("저장 완료");
        }
        put("time_s", *std::min_element(times.begin(), times.end()));
        put("times_s", join_times(times));
        put("phase_peak_kb", peak);
        put("status", outcome.status.value_or(QString()));
        put("selected", static_cast<long long>(selection.size()));
        report_gpx(dir.path());
        finish_in(dir, ok);
    }

    Session session;
    App& app = session.app();
    if (!session.load_through_events(path)) {
        put("status", app.status_var.get());
        session.report_boxes();
        finish_in(dir, false);
    }
    app.search_var.set(text);
    app.on_search();
    // The found list shows a limited number of rows, so a count above what it shows fails here
    // even if the map has more matches.
    if (row_count(app) < count) {
        std::fprintf(stderr, "only %d parcels match\n", row_count(app));
        finish_in(dir, false);
    }
    // The user's pick: the first `count` rows of the found list, then "추가 ▶▶".
    QAbstractItemModel* model = app.lst_left->model();
    // Both corners belong to the selection, hence count - 1: for 5 parcels, rows 0 to 4.
    app.lst_left->selectionModel()->select(
        QItemSelection(model->index(0, 0), model->index(count - 1, 0)),
        QItemSelectionModel::ClearAndSelect);
    const auto add_start = Clock::now();
    app.on_add_to_right();
    put("add_s", seconds_since(add_start));
    app.merge_one_var.set(merged);  // the merge check box
    session.settle();
    const std::size_t boxes_before = session.dialogs().boxes.size();
    for (int r = 0; r < options.repeat; ++r) {
        remove_gpx(dir.path());
        reset_peak_rss();
        const auto start = Clock::now();
        app.on_save_gpx();  // the "GPX 저장" button
        times.push_back(seconds_since(start));
        peak = std::max(peak, static_cast<long long>(peak_rss_kb()));
        const auto& boxes = session.dialogs().boxes;
        // Each save must add exactly one box, the success message. In the first round r is 0, so
        // one more than before is expected; an extra warning box fails the run.
        ok = ok && boxes.size() == boxes_before + std::size_t(r) + 1 &&
             boxes.back().startsWith(QStringLiteral("저장 완료:"));
    }
    put("time_s", *std::min_element(times.begin(), times.end()));
    put("times_s", join_times(times));
    put("phase_peak_kb", peak);
    put("status", app.status_var.get());
    put("selected", static_cast<long long>(app._right_idx.size()));
    session.report_boxes();
    report_gpx(dir.path());
    ok = ok && qsizetype(app._right_idx.size()) == count;
    dir.remove();
    finish_in(dir, ok);
}

// Opens the preview from the found list and times it up to the first painted frame, then plays key
// presses, a drag, wheel notches and whole-map frames on the same window. Each later step starts
// from the view the one before left, so their order is part of the measurement.
int part_preview(const std::string& shp_path, const PartOptions&)
{
    Session session;
    App& app = session.app();
    if (!session.load_through_events(QString::fromStdString(shp_path))) {
        put("status", app.status_var.get());
        session.report_boxes();
        finish(false);
    }
    const long long parcels = static_cast<long long>(app._items.size());
    ParcelListView* list = app.lst_left;
    list->setFocus();
    // Row 0 is made current so that the Down presses below start from a known row.
    list->setCurrentIndex(list->model()->index(0, 0));
    session.settle();

    // The first opening, as "미리보기" in the row's menu runs it, to a painted window.
    const long before = current_rss_kb();
    reset_peak_rss();
    const double cpu_start = process_cpu_s();
    auto start = Clock::now();
    app.on_open_preview(list, 0);
    auto* window = app.findChild<PreviewWindow*>(QStringLiteral("preview_window"));
    if (!window)
        finish(false);
    // A new window paints once the platform has shown it.
    while (window->map()->frames() == 0 && seconds_since(start) < 60)
        QCoreApplication::processEvents();
    // The loop above does not sleep between turns, so this time is not rounded up to a waiting
    // interval. After 60 s without a frame the run goes on with the time reached.
    put("time_s", seconds_since(start));
    put("cpu_s", process_cpu_s() - cpu_start);
    put("phase_peak_kb", static_cast<long long>(peak_rss_kb()));
    put("rss_before_kb", static_cast<long long>(before));
    put("rss_after_kb", static_cast<long long>(current_rss_kb()));
    // Asked before index() is touched; without an index the byte count is -1 and the run fails at
    // the end.
    const bool indexed = window->preview().has_index();
    const double index_bytes = indexed ? double(window->preview().index().memory_bytes()) : -1;
    put("index_bytes_per_parcel", index_bytes / double(parcels));
    // Growth of the whole process since before the opening, so it takes in the window and its
    // painting as well as the index: 97,656.25 KiB on 1,000,000 parcels would be 100 bytes each.
    const double growth = double(current_rss_kb() - before) * 1024.0 / double(parcels);
    put("rss_growth_bytes_per_parcel", growth);
    session.settle();

    // Another current parcel: the Down key in the found list, to a painted window.
    PreviewMapView* map = window->map();
    std::vector<double> moves;
    for (int i = 0; i < 40; ++i) {
        start = Clock::now();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QCoreApplication::sendEvent(list, &press);
        // sendEvent and repaint both finish before they return, so the span holds the key's
        // handling and the painted window. The key release and what is left on the event loop stay
        // outside it.
        window->repaint();
        moves.push_back(seconds_since(start));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
        QCoreApplication::sendEvent(list, &release);
        session.settle();
    }
    // Forty presses from row 0 must end at parcel 40, which shows that the preview followed the
    // list's current row and that no press was lost.
    const bool followed = window->preview().current() == 40;

    // Zoomed out until about 200 parcels are in view, then drags and wheel notches.
    const QPointF middle(map->width() / 2.0, map->height() / 2.0);
    auto wheel = [&](int notches) {
        // Qt counts 120 units of angle for one wheel notch; negative notches zoom out here.
        QWheelEvent event(middle, map->mapToGlobal(middle), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(map, &event);
    };
    // last_scene belongs to the last painted frame, so without the repaint the count would not
    // change from turn to turn. Sixty notches are the limit for a map that never shows 200 parcels
    // in detail.
    for (int i = 0; i < 60 && map->last_scene().detailed < 200; ++i) {
        wheel(-1);
        map->repaint();
    }
    const long long in_view = static_cast<long long>(map->last_scene().detailed);
    auto mouse = [&](QEvent::Type type, QPointF at) {
        // As Qt reports them: a move has no button of its own but the left one held, and a release
        // names the left button with none held any more.
        QMouseEvent event(type, at, map->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(map, &event);
    };
    std::vector<double> pans, zooms;
    QPointF at = middle;
    mouse(QEvent::MouseButtonPress, at);
    for (int i = 0; i < 40; ++i) {
        // Ten steps right and ten left bring x back every 20 moves, at most 70 pixels from the
        // middle, while y goes down 3 a step, 120 pixels in all. Each step moves the map, so each
        // repaint has a new view to show.
        at += QPointF(i % 20 < 10 ? 7 : -7, 3);
        start = Clock::now();
        mouse(QEvent::MouseMove, at);
        map->repaint();
        pans.push_back(seconds_since(start));
    }
    mouse(QEvent::MouseButtonRelease, at);
    for (int i = 0; i < 40; ++i) {
        start = Clock::now();
        // In and out by turns, so the scale stays near the one with about 200 parcels in view and
        // the frames compare with each other.
        wheel(i % 2 == 0 ? 1 : -1);
        map->repaint();
        zooms.push_back(seconds_since(start));
    }

    // The whole map in one frame, as Ctrl+Home shows it; each frame built anew (the
    // widget keeps a frame until the view or what it shows changes).
    map->fit_whole_map();
    std::vector<double> whole;
    for (int i = 0; i < 3; ++i) {
        map->scene_changed();
        start = Clock::now();
        map->repaint();
        whole.push_back(seconds_since(start));
    }

    put("move_median_s", median(moves));
    put("move_max_s", maximum(moves));
    put("pan_median_s", median(pans));
    put("pan_max_s", maximum(pans));
    put("zoom_median_s", median(zooms));
    put("zoom_max_s", maximum(zooms));
    put("frame_parcels", in_view);
    put("whole_s", median(whole));
    put("whole_detailed", static_cast<long long>(map->last_scene().detailed));
    put("whole_blobs", static_cast<long long>(map->last_scene().blobs.size()));
    put("items", parcels);
    char detail[400];
    std::snprintf(detail, sizeof detail,
                  "index %.1f bytes/parcel, RSS +%.1f bytes/parcel; moves median %.4f s, max %.4f s; "
                  "%lld parcels in view: pan median %.4f s (max %.4f), zoom median %.4f s (max %.4f); "
                  "whole map %.4f s (%lld in detail, %lld blobs)",
                  index_bytes / double(parcels), growth, median(moves), maximum(moves),
                  in_view, median(pans), maximum(pans), median(zooms), maximum(zooms), median(whole),
                  static_cast<long long>(map->last_scene().detailed),
                  static_cast<long long>(map->last_scene().blobs.size()));
    put("detail", QString::fromLatin1(detail));
    session.report_boxes();
    // Passes when the opening built the index, the preview followed the keys and at least 150
    // parcels were in view; fewer would make the drag and wheel times too easy.
    finish(indexed && followed && in_view >= 150);
}

namespace {

// A work order's list, the same on every run: half place and lot number ("읍내리
// 123-4대", from the legal-dong name where the table knows the PNU's code), a fifth
// PNUs, a fifth bare lot numbers (which recur in every ri of a province: hundreds of
// candidates each) and a tenth unknown lines.
QString work_order(const FeatureItems& items, const LegalDongTable& dongs, int lines)
{
    const auto n = qsizetype(items.size());
    const std::optional<qsizetype> pnu = pnu_column(items.attribute_columns());
    QString text;
    for (int i = 0; i < lines; ++i) {
        // Parcels of the areas whose codes the table knows (one ri in ten of the
        // generated maps), spread over the map.
        const qsizetype areas = std::max<qsizetype>(1, n / 10000);
        qsizetype p = 10000 * ((qsizetype(i) * 7919) % areas) + (qsizetype(i) * 31) % 1000;
        // Matters on a map of fewer than 1,000 parcels, where the offset could pass the end.
        p = std::min(p, n - 1);
        const QString name = items.name_raw(p);
        // Of ten lines, 0 to 4 carry a place, 5 and 6 the PNU, 7 and 8 the lot number alone and 9
        // an unknown lot. Without a PNU column, 5 and 6 fall through to the bare lot number.
        const int kind = i % 10;
        if (kind < 5) {
            const std::optional<QString> address = parcel_address(dongs, items, p);
            // "서울특별시 종로구 청운동 12-3" has four words, and mid(1, 2) keeps "종로구 청운동".
            QStringList words = address ? address->split(u' ') : QStringList();
            // The address ends with the lot number; the two words before it are the place.
            words = words.size() >= 3 ? words.mid(words.size() - 3, 2) : QStringList();
            if (address && address->contains(QStringLiteral(" 산 ")))
                words = QStringList();  // "… 산 12": keep it simple, the bare lot then
            text += (words.isEmpty() ? QString() : words.join(u' ') + u' ') + name;
        } else if (kind < 7 && pnu) {
            text += items.attribute_text(p, *pnu).value_or(name);
        } else if (kind < 9) {
            text += name;
        } else {
            text += QStringLiteral("없는 지번 %1-%2").arg(90000 + i).arg(i);
        }
        text += u'\n';
    }
    return text;
}

// A work order as a spreadsheet holds it, the same on every run: a header, then
// running number, place, lot number, category, area and remark; the place written
// only in the first row of each group of four rows of one ri (merged cells), a
// tenth of the rows lot numbers the map lacks.
QString work_order_sheet(const FeatureItems& items, const LegalDongTable& dongs, int rows)
{
    const auto n = qsizetype(items.size());
    // Blocks of 10,000 parcels whose first ri the table names (a work order's places
    // are real ones); each group of rows lies in the first ri of one of them.
    std::vector<qsizetype> named;
    // One parcel in 10,000 is tried. An address that starts with a digit is a lot number without a
    // place, so its block is left out.
    for (qsizetype p = 0; p < n; p += 10000)
        if (const std::optional<QString> address = parcel_address(dongs, items, p); address && !address->front().isDigit())
            named.push_back(p);
    // With no named block the first one is used; the remainder by named.size() below would
    // otherwise divide by zero.
    if (named.empty())
        named.push_back(0);
    QString text = QStringLiteral("순번\t소재지\t지번\t지목\t면적\t비고\r\n");
    for (int i = 0; i < rows; ++i) {
        const std::size_t group = std::size_t(i / 4);
        // The four rows of a group share a block: with 20 named blocks, row 5 is in group 1, 7919
        // % 20 = 19, and takes the parcel 155 after the start of block 19. The end of the map caps
        // it.
        const qsizetype p = std::min(named[(group * 7919) % named.size()] + (qsizetype(i) * 31) % 1000, n - 1);
        QString place;
        if (i % 4 == 0) {
            // "서울특별시 종로구 청운동 [산 ]12-3": the two words before the lot number.
            QStringList words = parcel_address(dongs, items, p).value_or(QString()).split(u' ');
            // Without this, "청운동 산 12-3" would give "청운동 산" as the place, as the two words before
            // the lot number are taken.
            if (words.size() >= 3 && words[words.size() - 2] == QStringLiteral("산"))
                words.removeAt(words.size() - 2);
            place = words.size() >= 3 ? words.mid(words.size() - 3, 2).join(u' ') : QString();
        }
        QString lot = items.name_raw(p);
        QString category;
        // A last letter that is a land category moves to its own column: "123-4대" becomes "123-4"
        // and "대".
        if (!lot.isEmpty() && land_category(lot.back()) != 0) {
            category = lot.back();
            lot.chop(1);
        }
        // Replaces the lot of every tenth row after its category was taken: row 9 reads 60009-9.
        if (i % 10 == 9)
            lot = QStringLiteral("%1-%2").arg(60000 + i).arg(i % 100);
        // The place, lot and category go in by one arg call, so a percent sign in one of them is
        // not taken for a placeholder. Every seventh remark is a quoted cell with a line break
        // inside, which must be read as part of its row and not as a new one.
        text += QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6\r\n")
                    .arg(i + 1)
                    .arg(place, lot.trimmed(), category)
                    .arg(100 + (i * 37) % 5000)
                    .arg(i % 7 == 0 ? QStringLiteral("\"경계 확인,\n현장\"") : QString());
    }
    return text;
}

}  // namespace

// Times what the lot-list dialog needs, without a window: an index over the map, then a list of
// 1,000 lines, a sheet of 1,000 rows and a workbook of 10,000. The map is loaded once; each round
// builds its own index, as a first opening would.
int part_lotlist(const std::string& shp_path, const PartOptions& options)
{
    ensure_gdal_drivers();
    CoreLoad load;
    if (!core_load(QString::fromStdString(shp_path), load)) {
        put("status", load.status);
        finish(false);
    }
    const LegalDongTable dongs = LegalDongTable::from_file(QStringLiteral(NAVRIK_RESOURCES "/legal-dong-codes.tsv"));
    const QString list = work_order(load.items, dongs, 1000);
    std::vector<double> totals, builds, matches_only, cpus;
    long long peak = 0;
    std::size_t index_bytes = 0;
    std::vector<LineMatch> matches;
    std::size_t rows = 0;
    for (int r = 0; r < options.repeat; ++r) {
        reset_peak_rss();
        const double cpu_start = process_cpu_s();
        const auto start = Clock::now();
        const LotIndex index(load.items, dongs);
        builds.push_back(seconds_since(start));
        matches = match_list(index, list, REGION_ALL);
        rows = match_rows(matches).size();
        totals.push_back(seconds_since(start));
        cpus.push_back(process_cpu_s() - cpu_start);
        peak = std::max(peak, static_cast<long long>(peak_rss_kb()));
        index_bytes = index.memory_bytes();
        // The same list once more on the finished index, which gives the matching alone; totals
        // was taken before and leaves it out.
        const auto again = Clock::now();
        matches = match_list(index, list, REGION_ALL);
        rows = match_rows(matches).size();
        matches_only.push_back(seconds_since(again));
    }
    // The sheet, on an index of its own: the dialog's first opening again.
    const QString sheet = work_order_sheet(load.items, dongs, 1000);
    std::vector<double> sheet_totals, sheet_cpus, sheet_matches;
    std::vector<LineMatch> sheet_result;
    std::size_t sheet_rows = 0;
    QString sheet_columns;
    for (int r = 0; r < options.repeat; ++r) {
        const double cpu_start = process_cpu_s();
        const auto start = Clock::now();
        const LotIndex index(load.items, dongs);
        const LotTable table = read_lot_table(sheet);
        // The index goes in too, so the columns cannot be recognised before it is built.
        const ColumnRoles roles = recognise_columns(table, index);
        sheet_result = match_table(index, table, roles, REGION_ALL);
        sheet_rows = match_rows(sheet_result).size();
        sheet_totals.push_back(seconds_since(start));
        sheet_cpus.push_back(process_cpu_s() - cpu_start);
        sheet_columns = columns_text(roles);
        const auto again = Clock::now();
        // The same sheet handed over as plain text, timed without building the index. It replaces
        // sheet_result, so the counts below are of this call.
        sheet_result = match_list(index, sheet, REGION_ALL);
        sheet_matches.push_back(seconds_since(again));
    }
    // One parcel counts as found, more as several and none as none; the header row is not counted.
    long long sheet_found = 0, sheet_several = 0, sheet_none = 0;
    for (const LineMatch& m : sheet_result)
        if (!m.header)
            (m.parcels.empty() ? sheet_none : m.parcels.size() == 1 ? sheet_found : sheet_several) += 1;
    put("sheet_time_s", *std::min_element(sheet_totals.begin(), sheet_totals.end()));
    put("sheet_times_s", join_times(sheet_totals));
    put("sheet_cpu_s", *std::min_element(sheet_cpus.begin(), sheet_cpus.end()));
    put("sheet_match_s", *std::min_element(sheet_matches.begin(), sheet_matches.end()));
    put("sheet_rows_found", sheet_found);
    put("sheet_rows_several", sheet_several);
    put("sheet_rows_none", sheet_none);
    put("sheet_table_rows", static_cast<long long>(sheet_rows));
    put("sheet_columns", sheet_columns);

    // The same kind of sheet, 10,000 rows, saved as an .xlsx and opened from the file.
    const WorkbookTiming xlsx =
        time_xlsx_order(load.items, dongs, work_order_sheet(load.items, dongs, 10000), options.repeat);
    // The lists of times are read just after success, since the smallest element of an empty list
    // must not be dereferenced.
    if (xlsx.ok) {
        put("xlsx_time_s", *std::min_element(xlsx.totals.begin(), xlsx.totals.end()));
        put("xlsx_times_s", join_times(xlsx.totals));
        put("xlsx_read_s", *std::min_element(xlsx.reads.begin(), xlsx.reads.end()));
        put("xlsx_detail", QStringLiteral("%1 found, %2 with several parcels, %3 none; %4")
                               .arg(xlsx.found).arg(xlsx.several).arg(xlsx.none).arg(xlsx.columns));
    }

    long long found = 0, several = 0, none = 0;
    for (const LineMatch& m : matches)
        (m.parcels.empty() ? none : m.parcels.size() == 1 ? found : several) += 1;
    put("time_s", *std::min_element(totals.begin(), totals.end()));
    put("times_s", join_times(totals));
    put("cpu_s", *std::min_element(cpus.begin(), cpus.end()));
    put("index_s", *std::min_element(builds.begin(), builds.end()));
    put("match_s", *std::min_element(matches_only.begin(), matches_only.end()));
    put("phase_peak_kb", peak);
    put("parcels", static_cast<long long>(load.items.size()));
    put("index_bytes", static_cast<long long>(index_bytes));
    // At least 1 in the divisor, so an empty map does not divide by zero.
    put("index_bytes_per_parcel", double(index_bytes) / double(std::max<std::size_t>(1, load.items.size())));
    put("lines", static_cast<long long>(matches.size()));
    put("lines_found", found);
    put("lines_several", several);
    put("lines_none", none);
    put("table_rows", static_cast<long long>(rows));
    put("status", QStringLiteral("지번 목록: %1줄 대조").arg(matches.size()));
    // Each list line must come back as one match, 1,000 in all; the sheet gives 1,001 with its
    // header, which also shows that the quoted line breaks split no row.
    finish(matches.size() == 1000 && sheet_result.size() == 1001 && xlsx.ok);
    return 0;
}

// Moves the first `count` matches of `key` to the right-hand list as a user would, then saves them
// as KMZ, PDF and CSV into a temporary folder that finish_in removes. The selection is made once
// and shared by the three saves.
int part_export(const std::string& shp_path, int count, const std::string& key, const PartOptions&)
{
    QTemporaryDir dir;
    Session session;
    App& app = session.app();
    if (!session.load_through_events(QString::fromStdString(shp_path))) {
        put("status", app.status_var.get());
        session.report_boxes();
        finish_in(dir, false);
    }
    app.search_var.set(QString::fromStdString(key));
    app.on_search();
    if (row_count(app) < count) {
        std::fprintf(stderr, "only %d parcels match\n", row_count(app));
        finish_in(dir, false);
    }
    QAbstractItemModel* model = app.lst_left->model();
    app.lst_left->selectionModel()->select(QItemSelection(model->index(0, 0), model->index(count - 1, 0)),
                                           QItemSelectionModel::ClearAndSelect);
    app.on_add_to_right();
    session.settle();

    bool ok = qsizetype(app._right_idx.size()) == count;
    long long peak = 0;
    // Runs one save command of the window and prints its time, file size and message under keys
    // that start with `name`. The path must be in save_answer before the command runs, as the
    // recorded save dialog returns it at once.
    const auto save = [&](const char* name, const char* file, void (App::*command)()) {
        const QString path = dir.filePath(QString::fromLatin1(file));
        session.dialogs().save_answer = path;
        const std::size_t boxes_before = session.dialogs().boxes.size();
        reset_peak_rss();
        const auto start = Clock::now();
        (app.*command)();
        // The sheet goes on over turns of the event loop; the longest turn is how long
        // the window could not answer.
        double longest = 0;
        auto turn = Clock::now();
        // A command that is done when it returns skips this loop. While the sheet runs, each turn
        // is timed from the end of the last one: turns of 0.01, 0.2 and 0.03 s report 0.2. The
        // command call itself counts in the total alone.
        while (app.sheet_pdf_running()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            longest = std::max(longest, seconds_since(turn));
            turn = Clock::now();
        }
        const double seconds = seconds_since(start);
        peak = std::max(peak, static_cast<long long>(peak_rss_kb()));
        const auto& boxes = session.dialogs().boxes;
        // Exactly one new box, the success message; a failed save here fails the whole run but the
        // later ones still go ahead.
        const bool saved = boxes.size() == boxes_before + 1 && boxes.back().startsWith(QStringLiteral("저장 완료:"));
        ok = ok && saved;
        put((std::string(name) + "_s").c_str(), seconds);
        put((std::string(name) + "_bytes").c_str(), static_cast<long long>(QFileInfo(path).size()));
        put((std::string(name) + "_report").c_str(), boxes.empty() ? QString() : boxes.back().section(u'\n', 0, 0));
        if (std::string(name) == "pdf")
            put("pdf_longest_turn_s", longest);
        return seconds;
    };
    // The KMZ time stands for this part under time_s; the other two have their own keys.
    const double kmz = save("kmz", "selection.kmz", &App::on_save_kml);
    save("pdf", "selection.pdf", &App::on_save_sheet_pdf);
    save("csv", "selection.csv", &App::on_save_corner_csv);
    put("time_s", kmz);
    put("phase_peak_kb", peak);
    put("selected", static_cast<long long>(app._right_idx.size()));
    put("status", app.status_var.get());
    finish_in(dir, ok);
}

}  // namespace navrik::bench
