/*
 * Paints a composed sheet plan page by page and saves the result, as a chain of turns of one
 * single-shot timer. start() arms it; step() waits for the parcel index, opens the painter and
 * paints pages until the slice is spent, then re-arms the timer. After the last page finish()
 * closes the document, hands its bytes to another thread and reconnects the timer to
 * await_written(), which reports the outcome. An exception in either timer stage becomes a failed
 * outcome.
 */
#include "app/sheet_pdf_job.h"

#include "app/paper_text.h"
#include "app/preview_map_view.h"
#include "common/app_info.h"
#include "common/error.h"
#include "gpx/atomic_file.h"

#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>

namespace navrik {

namespace {

// Device units per inch: one unit is one pixel of the map frame (half a point).
constexpr int kResolution = 144;
// One millimetre is about 5.67 units, so the 210 mm width of A4 is about 1191.
constexpr double kUnitsPerMm = kResolution / 25.4;

constexpr double kTitlePt = 14;
constexpr double kSubtitlePt = 9;
constexpr double kInfoPt = 8;
constexpr double kTablePt = 7;
constexpr double kFooterPt = 6.5;
constexpr double kMapTextPt = 7;
constexpr double kMinTablePt = 4;
constexpr double kPaddingMm = 0.8;

const QColor TABLE_HEAD(0xee, 0xee, 0xee);
const QColor RULE(0x75, 0x75, 0x75);
const QColor FOOTER(0x61, 0x61, 0x61);

QRectF on_page(const QRectF& mm)
{
    return QRectF(mm.topLeft() * kUnitsPerMm, mm.size() * kUnitsPerMm);
}

QPageLayout::Orientation orientation(const SheetPage& page)
{
    return page.landscape ? QPageLayout::Landscape : QPageLayout::Portrait;
}

}  // namespace

SheetPdfJob::SheetPdfJob(const ExportRequest& request, SheetPlan plan, const QString& out_path, const QFont& face,
                         std::shared_ptr<const ParcelIndex> index, QObject* parent)
    : QObject(parent), plan_(std::move(plan)), out_path_(out_path), face_(face)
{
    preview_.set_items(request.items, QString());
    if (index) {
        preview_.adopt_index(std::move(index));
    } else {
        // A province's index takes a good part of a second; the window need not wait.
        index_build_ = std::async(std::launch::async, [items = request.items] {
            // The task works on its own copy of request.items, since the request may be gone once
            // the constructor returns.
            return std::make_shared<const ParcelIndex>(items);
        });
    }
    preview_.set_selection(request.selection);
    preview_.set_corner_options(request.corner_angle_text, request.corners_only);

    buffer_.open(QIODevice::WriteOnly);
    writer_ = std::make_unique<QPdfWriter>(&buffer_);
    writer_->setResolution(kResolution);
    writer_->setCreator(APP_TITLE);
    writer_->setTitle(QStringLiteral("필지 도면 - %1").arg(export_map_name(request.shp_path_text)));
    // The first page's orientation has to be set here: step() sets it only for later pages. With
    // zero margins the painter's origin is the corner of the paper, which is where on_page()
    // measures from.
    writer_->setPageLayout(QPageLayout(QPageSize(QPageSize::A4),
                                       plan_.pages.empty() ? QPageLayout::Portrait : orientation(plan_.pages.front()),
                                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &SheetPdfJob::step);
}

// Members are destroyed in reverse order of declaration, so the painter goes before the writer and
// the writer before the buffer it writes to.
SheetPdfJob::~SheetPdfJob()
{
    // A job dropped before its end (the window closes) leaves nothing on disk.
    if (painter_ && painter_->isActive())
        painter_->end();
}

void SheetPdfJob::start()
{
    timer_.start(0);
}

void SheetPdfJob::step()
{
    try {
        if (index_build_.valid()) {
            if (index_build_.wait_for(std::chrono::milliseconds(slice_ms)) != std::future_status::ready) {
                timer_.start(0);
                return;
            }
            // get() empties the future, so later turns skip this block. It also rethrows an
            // exception from the build, which the handler below turns into a failed outcome.
            preview_.adopt_index(index_build_.get());
        }
        if (!painter_) {
            painter_ = std::make_unique<QPainter>();
            if (!painter_->begin(writer_.get()))
                throw Error(QStringLiteral("PDF 문서를 만들 수 없습니다."));
        }
        // At least one page per turn, then more while the turn lasts.
        QElapsedTimer slice;
        slice.start();
        do {
            if (next_ >= plan_.pages.size())
                break;
            const SheetPage& page = plan_.pages[next_];
            // begin() has already opened the first page. For the others the orientation comes
            // before newPage(), since it applies to the page opened next.
            if (next_ > 0) {
                writer_->setPageOrientation(orientation(page));
                if (!writer_->newPage())
                    throw Error(QStringLiteral("PDF 쪽을 더할 수 없습니다."));
            }
            paint_page(page);
            ++next_;
        } while (slice.elapsed() < slice_ms);
        // Rounded down: 3 of 8 pages give 37. An empty plan counts as 100 and goes on to finish().
        // The last page also leads straight there, so on_progress is not called with 100.
        const int percent = plan_.pages.empty() ? 100 : int(next_ * 100 / plan_.pages.size());
        if (next_ < plan_.pages.size()) {
            if (percent > shown_percent_ && on_progress) {
                shown_percent_ = percent;
                on_progress(percent);
            }
            timer_.start(0);
            return;
        }
        finish();
    } catch (const std::exception& e) {
        if (painter_ && painter_->isActive())
            painter_->end();
        if (on_finished)
            on_finished(export_failed(ExportFormat::SheetPdf, out_path_, error_text(e)));
        // Deferred, because this runs inside a signal of timer_, a member of the object being
        // deleted.
        deleteLater();
    }
}

void SheetPdfJob::finish()
{
    if (!painter_->end())
        throw Error(QStringLiteral("PDF 문서를 마칠 수 없습니다."));
    buffer_.close();
    // qpdf reads the whole document and writes it again with the viewports: the window
    // need not wait for that, nor for the disk. A job dropped from here on still
    // finishes its file (the future waits), which then replaces the old one whole.
    std::vector<GeoPdfPage> geo = georeferenced ? plan_.geo.pages : std::vector<GeoPdfPage>();
    // Everything the task uses is captured by value, so it reads no member of the job. With no geo
    // pages the painted bytes are written unchanged.
    written_ = std::async(std::launch::async, [pdf = buffer_.data(), geo = std::move(geo), path = out_path_] {
        write_file_atomically(path, geo.empty() ? pdf : add_geo_viewports(pdf, geo));
    });
    // setData() needs the buffer closed, as it is by now. The task's own copy keeps the document
    // alive.
    buffer_.setData(QByteArray());
    // Without this the next timeout would also run step(), which would find all pages painted and
    // call finish() again.
    disconnect(&timer_, nullptr, this, nullptr);
    connect(&timer_, &QTimer::timeout, this, &SheetPdfJob::await_written);
    timer_.start(0);
}

void SheetPdfJob::await_written()
{
    Outcome outcome;
    try {
        // Asked between the window's events, never waited for in them.
        if (written_.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
            timer_.start(5);
            return;
        }
        written_.get();
        if (!georeferenced)
            plan_.geo = SheetGeoreference();
        outcome = sheet_saved(plan_, out_path_);
    } catch (const std::exception& e) {
        outcome = export_failed(ExportFormat::SheetPdf, out_path_, error_text(e));
    }
    // Called outside the try block, so an exception from the callback is not taken for a failed
    // write and reported a second time.
    if (on_finished)
        on_finished(outcome);
    deleteLater();
}

// Paints one page from the plan's millimetre areas. The painter lives across pages and the
// previous one left the footer's pen in it, so pen and brush are set anew. Font metrics are taken
// on the writer, which puts their widths in the same units as on_page().
void SheetPdfJob::paint_page(const SheetPage& page)
{
    QPainter& p = *painter_;
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::black);
    p.setBrush(Qt::NoBrush);

    // The lot number, and the address under it.
    const QRectF title = on_page(page.title_area);
    QFont title_font = face_;
    title_font.setPointSizeF(kTitlePt);
    title_font.setBold(true);
    const QFontMetricsF title_metrics(title_font, writer_.get());
    draw_words(p, title_font, QRectF(title.left(), title.top(), title.width(), title_metrics.height()),
               Qt::AlignLeft | Qt::AlignTop, title_metrics.elidedText(page.title, Qt::ElideRight, title.width()));
    if (!page.subtitle.isEmpty()) {
        QFont subtitle_font = face_;
        subtitle_font.setPointSizeF(kSubtitlePt);
        const QFontMetricsF metrics(subtitle_font, writer_.get());
        draw_words(p, subtitle_font,
                   QRectF(title.left(), title.top() + title_metrics.height(), title.width(), metrics.height()),
                   Qt::AlignLeft | Qt::AlignTop, metrics.elidedText(page.subtitle, Qt::ElideRight, title.width()));
    }
    p.setPen(QPen(Qt::black, 1.0));
    p.drawLine(title.bottomLeft(), title.bottomRight());

    // The parcel among its neighbours, drawn as the preview draws it.
    if (!page.map.isEmpty()) {
        const ExportParcel& parcel = plan_.parcels[page.parcel];
        preview_.show(parcel.position);
        const QRectF frame = on_page(page.map);
        QFont waypoint_font = face_;
        waypoint_font.setPointSizeF(kMapTextPt);
        const QFont label_font = preview_label_font(waypoint_font);
        const PreviewScene scene = build_scene(preview_, sheet_view(page, parcel),
                                               preview_scene_text(label_font, waypoint_font, writer_.get()));
        // The scene is painted from (0, 0), so the origin moves to the frame's corner. The clip
        // must be gone before the border is drawn: its pen is centred on the frame's edge and the
        // outer half would be cut off.
        p.save();
        p.translate(frame.topLeft());
        p.setClipRect(QRectF(QPointF(0, 0), frame.size()));
        paint_preview_scene(p, scene, label_font, waypoint_font);
        p.restore();
        p.setPen(QPen(Qt::black, 1.0));
        p.setBrush(Qt::NoBrush);
        p.drawRect(frame);
    }
    if (!page.info.isEmpty()) {
        QFont info_font = face_;
        info_font.setPointSizeF(kInfoPt);
        p.setPen(Qt::black);
        draw_words(p, info_font, on_page(page.info_area), Qt::AlignLeft | Qt::AlignVCenter, page.info);
    }

    paint_table(page.table);

    const QRectF footer = on_page(page.footer_area);
    QFont footer_font = face_;
    footer_font.setPointSizeF(kFooterPt);
    p.setPen(QPen(RULE, 0.5));
    p.drawLine(footer.topLeft(), footer.topRight());
    p.setPen(FOOTER);
    draw_words(p, footer_font, footer, Qt::AlignLeft | Qt::AlignVCenter, page.footer);
    draw_words(p, footer_font, footer, Qt::AlignRight | Qt::AlignVCenter, page.page_number);
}

void SheetPdfJob::paint_table(const SheetTable& table)
{
    QPainter& p = *painter_;
    const QStringList titles = sheet_column_titles();
    const double padding = kPaddingMm * kUnitsPerMm;
    // A text too wide for its cell gets a smaller size, never cut: corner names and
    // coordinates are what the sheet is for.
    const auto draw_cell = [&](const QRectF& cell, const QString& text, bool bold, Qt::Alignment alignment) {
        QFont font = face_;
        font.setPointSizeF(kTablePt);
        font.setBold(bold);
        const double room = cell.width() - 2 * padding;
        const double width = QFontMetricsF(font, writer_.get()).horizontalAdvance(text);
        // A text 70 units wide with room for 50 drops to 7 * 50 / 70 = 5 pt; one 140 wide would
        // need 2.5 and stops at 4. The test for width > 0 keeps an empty text in a very narrow
        // cell from dividing by zero.
        if (width > room && width > 0)
            font.setPointSizeF(std::max(kMinTablePt, kTablePt * room / width));
        draw_words(p, font, cell.adjusted(padding, 0, -padding, 0), alignment | Qt::AlignVCenter, text);
    };
    // An empty table still gets one group, so its headings are drawn; the test also keeps size() -
    // 1 from wrapping round.
    const int used_groups = table.rows.empty() ? 1 : table.group_of(table.rows.size() - 1) + 1;
    for (int group = 0; group < used_groups; ++group) {
        for (int c = 0; c < kSheetColumns; ++c) {
            // Row -1 is the heading above the group's first row.
            const QRectF cell = on_page(table.cell(group, -1, SheetColumn(c)));
            p.fillRect(cell, TABLE_HEAD);
            p.setPen(Qt::black);
            draw_cell(cell, titles[c], true, Qt::AlignHCenter);
        }
    }
    for (std::size_t i = 0; i < table.rows.size(); ++i) {
        const int group = table.group_of(i), row = table.row_of(i);
        for (int c = 0; c < kSheetColumns; ++c) {
            const QRectF cell = on_page(table.cell(group, row, SheetColumn(c)));
            p.setPen(Qt::black);
            draw_cell(cell, table.rows[i].cells[c], false, c == int(SheetColumn::Name) ? Qt::AlignLeft : Qt::AlignRight);
        }
    }
    // The grid over every cell drawn.
    p.setPen(QPen(RULE, 0.5));
    p.setBrush(Qt::NoBrush);
    for (int group = 0; group < used_groups; ++group) {
        // The last group may be short: with 30 rows per group and 70 rows, group 2 gets min(30, 70
        // - 60) = 10. An empty table gives 0, and the loop from -1 then frames the heading alone.
        const int rows = std::min<int>(table.rows_per_group, int(table.rows.size()) - group * table.rows_per_group);
        for (int row = -1; row < rows; ++row)
            for (int c = 0; c < kSheetColumns; ++c)
                p.drawRect(on_page(table.cell(group, row, SheetColumn(c))));
    }
}

}  // namespace navrik
