// What goes where on the parcel sheet: the orientation that draws the parcel larger,
// a round scale at which it shows whole among its neighbours, the corner table split
// over pages in order, and every part inside the page.

#include "sheet/sheet_layout.h"

#include <QRectF>
#include <gtest/gtest.h>

#include <cmath>

namespace navrik {
namespace {

constexpr double kMetresPerDegreeLat = 110950;  // near 37.5°N, close enough for sizes here

// A parcel of `width_m` x `height_m` near 37.5°N with `corners` corners (names and
// places of no matter here).
ExportParcel parcel(double width_m, double height_m, std::size_t corners, const QString& lot = QStringLiteral("1"))
{
    ExportParcel p;
    p.position = 0;
    p.lot = lot;
    const double lat = 37.5;
    const double per_lon = kMetresPerDegreeLat * std::cos(lat * M_PI / 180);
    p.box.add(127.0, lat);
    p.box.add(127.0 + width_m / per_lon, lat + height_m / kMetresPerDegreeLat);
    for (std::size_t k = 0; k < corners; ++k) {
        p.corners.push_back(GpxWaypoint{lat, 127.0, lot + u'-' + QString::number(k + 1)});
        p.plane.push_back(k % 2 ? std::nullopt : std::optional<PlanePoint>(PlanePoint{550000.0 + double(k), 200000.0}));
    }
    return p;
}

SheetInputs inputs(std::size_t parcels)
{
    SheetInputs in;
    in.map_name = QStringLiteral("지적도.shp");
    in.system = QStringLiteral("EPSG:5186");
    in.date = QDate(2024, 3, 9);
    in.addresses.assign(parcels, QStringLiteral("경기도 가평군 가평읍 읍내리 1"));
    return in;
}

bool is_round(double n)
{
    const double unit = std::pow(10.0, std::floor(std::log10(n) + 1e-12));
    for (const double step : {1.0, 2.0, 2.5, 5.0})
        if (std::abs(n - step * unit) < 1e-9 * n)
            return true;
    return false;
}

// The round scale just below `n` (a round scale itself).
double previous_round(double n)
{
    double best = 0;
    for (double unit = std::pow(10.0, std::floor(std::log10(n)) - 1); unit <= n; unit *= 10)
        for (const double step : {1.0, 2.0, 2.5, 5.0})
            if (step * unit < n * (1 - 1e-9))
                best = std::max(best, step * unit);
    return best;
}

TEST(SheetScale, RoundScalesOnly)
{
    const struct {
        double required, expected;
    } cases[] = {{0, 100}, {-5, 100}, {NAN, 100}, {99, 100}, {100, 100}, {101, 200}, {200.0001, 250},
                 {250, 250}, {251, 500}, {999, 1000}, {1001, 2000}, {2400, 2500}, {4999, 5000}, {60000, 100000}};
    for (const auto& c : cases)
        EXPECT_EQ(round_scale(c.required), c.expected) << c.required;
}

// Square, tall and wide parcels from a few metres to a kilometre: each is drawn whole,
// with room for its neighbours, at a round scale no larger than it needs to be, and a
// wide one on a landscape page.
TEST(SheetPages, EachParcelAtTheLargestRoundScaleThatLeavesItsNeighboursRoom)
{
    const struct {
        double width, height;
        bool landscape;
    } cases[] = {{20, 20, false}, {3, 4, false}, {30, 60, false}, {100, 20, true}, {400, 40, true}, {1000, 900, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 x %2 m").arg(c.width).arg(c.height).toStdString());
        const ExportParcel p = parcel(c.width, c.height, 4);
        const std::vector<SheetPage> pages = compose_sheet({p}, inputs(1));
        ASSERT_EQ(pages.size(), 1u);
        const SheetPage& page = pages[0];
        EXPECT_EQ(page.landscape, c.landscape);
        EXPECT_EQ(page.size, c.landscape ? QSizeF(297, 210) : QSizeF(210, 297));
        EXPECT_TRUE(is_round(page.scale)) << page.scale;
        EXPECT_TRUE(page.info.startsWith(QStringLiteral("축척 1:%1 · ").arg(page.scale, 0, 'f', 0)))
            << page.info.toStdString();
        // On paper at 1:N, in millimetres: at most 60% of the frame each way, so the
        // neighbours show; at the next round scale up it would take more.
        const double share = std::max(c.width * 1000 / page.scale / page.map.width(),
                                      c.height * 1000 / page.scale / page.map.height());
        EXPECT_LE(share, 0.6 * 1.002);
        if (page.scale > 100) {
            const double closer = previous_round(page.scale);
            EXPECT_GT(share * page.scale / closer, 0.6 * 0.998) << closer;
        }
        // The view draws the parcel's box inside the frame, one metre as 1000/N mm.
        const ViewTransform view = sheet_view(page, p);
        const QPointF a = view.to_screen(p.box.min_x, p.box.min_y), b = view.to_screen(p.box.max_x, p.box.max_y);
        const QRectF frame(QPointF(0, 0), page.map.size() / kSheetMapPixelMm);
        EXPECT_TRUE(frame.contains(a) && frame.contains(b));
        EXPECT_NEAR((b.x() - a.x()) * kSheetMapPixelMm, c.width * 1000 / page.scale, c.width * 1000 / page.scale * 0.01);
    }
}

TEST(SheetPages, ALongCornerTableGoesOnOverPagesInOrder)
{
    // The capacity of a first page and of a page of table only, read off the layout.
    const SheetPage first = compose_sheet({parcel(20, 20, 1)}, inputs(1)).front();
    const std::size_t on_first = std::size_t(first.table.rows_per_group * first.table.groups);
    ASSERT_GT(on_first, 3u);
    for (const std::size_t corners : {std::size_t(0), std::size_t(1), on_first, on_first + 1, 4 * on_first}) {
        SCOPED_TRACE(corners);
        const ExportParcel a = parcel(20, 20, corners, QStringLiteral("가"));
        const ExportParcel b = parcel(100, 10, 3, QStringLiteral("나"));  // landscape, after it
        const std::vector<SheetPage> pages = compose_sheet({a, b}, inputs(2));
        ASSERT_GE(pages.size(), 2u);
        std::size_t row = 0;
        for (std::size_t i = 0; i + 1 < pages.size(); ++i) {
            const SheetPage& page = pages[i];
            EXPECT_EQ(page.parcel, 0u);
            EXPECT_EQ(page.landscape, pages[0].landscape);
            EXPECT_EQ(page.map.isEmpty(), i > 0);
            EXPECT_EQ(page.title, i == 0 ? QStringLiteral("가") : QStringLiteral("가 (계속)"));
            EXPECT_EQ(page.info.isEmpty(), i > 0);
            EXPECT_LE(page.table.rows.size(), std::size_t(page.table.rows_per_group * page.table.groups));
            // Only the last page of the parcel has room left.
            if (i + 2 < pages.size()) {
                EXPECT_EQ(page.table.rows.size(), std::size_t(page.table.rows_per_group * page.table.groups));
            }
            for (const SheetCornerRow& r : page.table.rows) {
                ASSERT_LT(row, a.corners.size());
                EXPECT_EQ(r.cells[int(SheetColumn::Name)], a.corners[row].name);
                EXPECT_EQ(r.cells[int(SheetColumn::Latitude)], QString::number(a.corners[row].lat, 'f', 7));
                EXPECT_EQ(r.cells[int(SheetColumn::Longitude)], QString::number(a.corners[row].lon, 'f', 7));
                const auto& plane = a.plane[row];
                EXPECT_EQ(r.cells[int(SheetColumn::North)],
                          plane ? QString::number(plane->x_north, 'f', 2) : QStringLiteral("-"));
                ++row;
            }
        }
        EXPECT_EQ(row, corners);
        EXPECT_EQ(pages.back().parcel, 1u);
        EXPECT_TRUE(pages.back().landscape);
        for (std::size_t i = 0; i < pages.size(); ++i)
            EXPECT_EQ(pages[i].page_number, QStringLiteral("%1 / %2").arg(i + 1).arg(pages.size()));
    }
}

// Every part of every page lies inside the page and the parts do not overlap.
TEST(SheetPages, PartsStayOnThePageApart)
{
    const std::vector<ExportParcel> parcels = {parcel(20, 20, 70), parcel(300, 20, 90)};
    for (const SheetPage& page : compose_sheet(parcels, inputs(2))) {
        SCOPED_TRACE(page.page_number.toStdString());
        const QRectF paper(QPointF(0, 0), page.size);
        std::vector<QRectF> parts = {page.title_area, page.footer_area};
        if (!page.map.isEmpty())
            parts.insert(parts.end(), {page.map, page.info_area});
        const std::size_t rows = page.table.rows.size();
        for (std::size_t i = 0; i <= rows; ++i) {
            // The title row of each block and every row's cells.
            const int group = i < rows ? page.table.group_of(i) : 0;
            const int row = i < rows ? page.table.row_of(i) : -1;
            for (int c = 0; c < kSheetColumns; ++c) {
                const QRectF cell = page.table.cell(group, row, SheetColumn(c));
                EXPECT_TRUE(page.table.area.contains(cell.adjusted(0.01, 0.01, -0.01, -0.01)));
                EXPECT_GT(cell.width(), 10.0);
            }
        }
        parts.push_back(page.table.area);
        for (std::size_t i = 0; i < parts.size(); ++i) {
            EXPECT_TRUE(paper.contains(parts[i])) << i;
            for (std::size_t j = i + 1; j < parts.size(); ++j)
                EXPECT_FALSE(parts[i].intersects(parts[j])) << i << ' ' << j;
        }
        EXPECT_EQ(page.footer, QStringLiteral("지적도.shp · 좌표계 EPSG:5186 · 2024-03-09"));
    }
}

}  // namespace
}  // namespace navrik
