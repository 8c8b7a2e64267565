/*
 * Lays out the parcel sheet in millimetres without painting anything. Two fixed frames, portrait
 * and landscape, are computed once; for each parcel compose_sheet takes the frame that needs the
 * smaller scale denominator, rounds that scale up and fills the corner table, adding continuation
 * pages until no corner is left. sheet_view later rebuilds the map view from the page's frame and
 * scale, so painting and georeferencing can share one view.
 */
#include "sheet/sheet_layout.h"

#include "preview/parcel_measures.h"

#include <algorithm>
#include <cmath>

namespace navrik {

namespace {

constexpr double kShortSide = 210.0;  // A4
constexpr double kLongSide = 297.0;
constexpr double kMargin = 12.0;
constexpr double kTitleHeight = 17.0;
constexpr double kFooterHeight = 6.0;
constexpr double kInfoHeight = 6.0;
constexpr double kGap = 3.0;
constexpr double kRowHeight = 4.5;
// The map of a portrait page sits above a table of one block; a landscape page's map
// runs across the page, its table below in two blocks. So a parcel that is much
// wider than tall is drawn larger on a landscape page.
constexpr double kPortraitMapHeight = 158.0;
constexpr double kLandscapeMapHeight = 105.0;
// At most this share of the frame each way goes to the parcel: its neighbours show.
constexpr double kFill = 0.6;
// The largest drawing is 1:100, however small the parcel is.
constexpr double kMinScale = 100.0;

// Shares of a block's width, in column order.
constexpr double kColumnShare[kSheetColumns] = {0.26, 0.185, 0.195, 0.18, 0.18};

struct Frame {
    bool landscape = false;
    QSizeF size;
    QRectF title, map, info, table, continued_table, footer;
    int groups = 1;
};

Frame frame(bool landscape)
{
    Frame f;
    f.landscape = landscape;
    f.size = landscape ? QSizeF(kLongSide, kShortSide) : QSizeF(kShortSide, kLongSide);
    const double left = kMargin, width = f.size.width() - 2 * kMargin;
    f.title = QRectF(left, kMargin, width, kTitleHeight);
    f.footer = QRectF(left, f.size.height() - kMargin - kFooterHeight, width, kFooterHeight);
    const double body_top = f.title.bottom() + kGap;
    const double body_bottom = f.footer.top() - kGap;
    f.map = QRectF(left, body_top, width, landscape ? kLandscapeMapHeight : kPortraitMapHeight);
    f.info = QRectF(left, f.map.bottom() + 2, width, kInfoHeight);
    const double table_top = f.info.bottom() + 2;
    f.table = QRectF(left, table_top, width, body_bottom - table_top);
    f.continued_table = QRectF(left, body_top, width, body_bottom - body_top);
    f.groups = landscape ? 2 : 1;
    return f;
}

SheetTable empty_table(const QRectF& area, int groups)
{
    SheetTable table;
    table.area = area;
    table.groups = groups;
    // One row is taken off for the titles: 76 mm / 4.5 gives 16 rows, so 15 for corners. The small
    // addition keeps an exact multiple from rounding down to one row less. The minimum of 1 keeps
    // group_of and row_of from dividing by zero and lets each page take at least one corner.
    table.rows_per_group = std::max(1, int(std::floor(area.height() / kRowHeight + 1e-9)) - 1);
    return table;
}

std::size_t capacity(const SheetTable& table)
{
    return std::size_t(table.rows_per_group) * std::size_t(table.groups);
}

// The scale denominator that fits the parcel into the frame's map.
double required_scale(const ExportParcel& parcel, const Frame& f)
{
    if (parcel.box.empty())
        return 0;
    ViewTransform at;
    // The centre is set before the metres per degree are read, because the length of a degree of
    // longitude depends on the latitude.
    at.set_centre(parcel.box.centre_x(), parcel.box.centre_y());
    const double width_m = parcel.box.width() * at.metres_per_degree_lon();
    const double height_m = parcel.box.height() * at.metres_per_degree_lat();
    // Metres on the ground become millimetres and are divided by the paper length the parcel may
    // fill; the tighter direction decides. A parcel 50 m wide and 30 m high needs max(50000 /
    // 111.6, 30000 / 94.8), about 448, in portrait and max(50000 / 163.8, 30000 / 63), about 476,
    // in landscape.
    return std::max(width_m * 1000 / (f.map.width() * kFill), height_m * 1000 / (f.map.height() * kFill));
}

QString coordinate_text(double value, int decimals)
{
    return std::isfinite(value) ? QString::number(value, 'f', decimals) : QStringLiteral("-");
}

SheetCornerRow corner_row(const ExportParcel& parcel, std::size_t k)
{
    const GpxWaypoint& w = parcel.corners[k];
    SheetCornerRow row;
    row.cells[int(SheetColumn::Name)] = w.name;
    row.cells[int(SheetColumn::Latitude)] = coordinate_text(w.lat, 7);
    row.cells[int(SheetColumn::Longitude)] = coordinate_text(w.lon, 7);
    // Read by corner index, so `plane` must be as long as `corners`.
    const std::optional<PlanePoint>& p = parcel.plane[k];
    row.cells[int(SheetColumn::North)] = p ? coordinate_text(p->x_north, 2) : QStringLiteral("-");
    row.cells[int(SheetColumn::East)] = p ? coordinate_text(p->y_east, 2) : QStringLiteral("-");
    return row;
}

}  // namespace

QStringList sheet_column_titles()
{
    return {QStringLiteral("점이름"), QStringLiteral("위도(WGS84)"), QStringLiteral("경도(WGS84)"),
            QStringLiteral("X(북, m)"), QStringLiteral("Y(동, m)")};
}

QRectF SheetTable::cell(int group, int row, SheetColumn column) const
{
    // The gaps between blocks come off the width first. In landscape, 273 mm in two blocks gives
    // (273 - 3) / 2 = 135 mm each, the second starting at 12 + 135 + 3 = 150 mm.
    const double block = (area.width() - (groups - 1) * kGap) / groups;
    double x = area.left() + group * (block + kGap);
    for (int c = 0; c < int(column); ++c)
        x += block * kColumnShare[c];
    // The added 1 puts row -1, the titles, at the top of the area and row 0 right below it.
    return QRectF(x, area.top() + (row + 1) * kRowHeight, block * kColumnShare[int(column)], kRowHeight);
}

double round_scale(double required)
{
    // Written as a negation so that NaN gets the minimum too, as does the 0 of a parcel with an
    // empty box.
    if (!(required > kMinScale))
        return kMinScale;
    if (!std::isfinite(required))
        return required;
    // The power of ten at or below the value: 448 gives 100, and the steps 100, 200 and 250 are
    // too small, so the result is 500. For 700 the step 10 gives 1000.
    const double unit = std::pow(10.0, std::floor(std::log10(required)));
    for (const double step : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (step * unit >= required * (1 - 1e-12))
            return step * unit;
    return 10 * unit;
}

std::vector<SheetPage> compose_sheet(const std::vector<ExportParcel>& parcels, const SheetInputs& inputs)
{
    const Frame portrait = frame(false);
    const Frame landscape = frame(true);
    const QString footer = QStringLiteral("%1 · 좌표계 %2 · %3")
                               .arg(inputs.map_name, inputs.system, inputs.date.toString(Qt::ISODate));
    std::vector<SheetPage> pages;
    for (std::size_t i = 0; i < parcels.size(); ++i) {
        const ExportParcel& parcel = parcels[i];
        const double upright = required_scale(parcel, portrait);
        const double wide = required_scale(parcel, landscape);
        // On a tie, as with an empty box where both are 0, portrait is used.
        const Frame& f = wide < upright ? landscape : portrait;
        const QString address = i < inputs.addresses.size() ? inputs.addresses[i].value_or(QString()) : QString();

        SheetPage page;
        page.parcel = i;
        page.landscape = f.landscape;
        page.size = f.size;
        page.title_area = f.title;
        page.title = parcel.lot;
        page.subtitle = address;
        page.map = f.map;
        page.scale = round_scale(std::min(upright, wide));
        page.info_area = f.info;
        page.info = QStringLiteral("축척 1:%1 · %2").arg(page.scale, 0, 'f', 0).arg(measures_text(parcel.measures));
        page.table = empty_table(f.table, f.groups);
        page.footer_area = f.footer;
        page.footer = footer;

        std::size_t k = 0;
        const std::size_t n = parcel.corners.size();
        // The page is stored before the end is tested, so a parcel without corners still gets its
        // map page. `k` runs on across pages: 70 corners in portrait fill 15 rows, then 53 on the
        // first continuation page, and the last 2 go on a third page.
        for (;;) {
            for (std::size_t room = capacity(page.table); room > 0 && k < n; --room)
                page.table.rows.push_back(corner_row(parcel, k++));
            // Stores a copy; `page` is then changed into the continuation page, keeping its size,
            // subtitle, scale and footer.
            pages.push_back(page);
            if (k >= n)
                break;
            // The rest of the table on a page of its own, in the same orientation.
            page.title = parcel.lot + QStringLiteral(" (계속)");
            page.map = QRectF();
            page.info_area = QRectF();
            page.info.clear();
            page.table = empty_table(f.continued_table, f.groups);
        }
    }
    // A second pass, because the total is known only once every parcel has been laid out.
    for (std::size_t p = 0; p < pages.size(); ++p)
        pages[p].page_number = QStringLiteral("%1 / %2").arg(p + 1).arg(pages.size());
    return pages;
}

ViewTransform sheet_view(const SheetPage& page, const ExportParcel& parcel)
{
    ViewTransform view;
    // Millimetres divided by the pixel size give the viewport in pixels: a frame 186 mm wide is
    // about 1054 pixels.
    view.set_viewport(page.map.size() / kSheetMapPixelMm);
    if (!parcel.box.empty())
        view.set_centre(parcel.box.centre_x(), parcel.box.centre_y());
    // A pixel's size on paper times the scale, in metres: at 1:500 one pixel covers about 0.088 m
    // of ground.
    view.set_metres_per_pixel(page.scale * kSheetMapPixelMm / 1000);
    return view;
}

}  // namespace navrik
