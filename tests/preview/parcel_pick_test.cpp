// Picking parcels on the map: the parcel under a point and the parcels meeting a
// rectangle, by their true shapes, held against GEOS asked about every parcel alone.

#include "preview/parcel_preview.h"
#include "preview_items.h"

#include <geos_c.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <stdexcept>
#include <string>

namespace navrik {
namespace {

using test::parcel;
using test::square_deg;

QString num(double v)
{
    return QString::number(v, 'g', 17);
}

// GEOS on its own, without the index: which parcels hold a point or meet a shape.
class Reference {
public:
    Reference() : h_(GEOS_init_r()), reader_(GEOSWKBReader_create_r(h_)), wkt_(GEOSWKTReader_create_r(h_)) {}
    ~Reference()
    {
        GEOSWKTReader_destroy_r(h_, wkt_);
        GEOSWKBReader_destroy_r(h_, reader_);
        GEOS_finish_r(h_);
    }

    // Every parcel that intersects the geometry of `wkt`, ascending.
    Positions meeting(const FeatureItems& items, const QString& wkt) const
    {
        GEOSGeometry* probe = GEOSWKTReader_read_r(h_, wkt_, wkt.toUtf8().constData());
        if (!probe)
            throw std::runtime_error("bad probe WKT");
        Positions hits;
        for (std::size_t p = 0; p < items.size(); ++p) {
            const QByteArrayView wkb = items.geometry(qsizetype(p));
            GEOSGeometry* g = GEOSWKBReader_read_r(h_, reader_, reinterpret_cast<const unsigned char*>(wkb.data()),
                                                   std::size_t(wkb.size()));
            if (!g)
                continue;
            if (GEOSIntersects_r(h_, g, probe) == 1)
                hits.push_back(qsizetype(p));
            GEOSGeom_destroy_r(h_, g);
        }
        GEOSGeom_destroy_r(h_, probe);
        return hits;
    }
    Positions holding(const FeatureItems& items, double lon, double lat) const
    {
        return meeting(items, QStringLiteral("POINT (%1 %2)").arg(num(lon), num(lat)));
    }

private:
    GEOSContextHandle_t h_;
    GEOSWKBReader* reader_;
    GEOSWKTReader* wkt_;
};

QString box_wkt(const GeoBox& b)
{
    if (b.width() == 0 && b.height() == 0)
        return QStringLiteral("POINT (%1 %2)").arg(num(b.min_x), num(b.min_y));
    if (b.width() == 0 || b.height() == 0)
        return QStringLiteral("LINESTRING (%1 %2, %3 %4)").arg(num(b.min_x), num(b.min_y), num(b.max_x), num(b.max_y));
    return QStringLiteral("POLYGON ((%1 %2, %3 %2, %3 %4, %1 %4, %1 %2))")
        .arg(num(b.min_x), num(b.min_y), num(b.max_x), num(b.max_y));
}

// A continuous cadastre in small: cells of a grid whose shared corners are jittered,
// so shared edges run at every angle; one cell has a hole filled by an island parcel
// (its ring is the hole's), one is two parts (with the cell beside it left out, so
// the second part lies alone), and one parcel lies over two cells.
struct Sheet {
    static constexpr int kColumns = 8, kRows = 6;
    static constexpr double kLon = 127.0, kLat = 37.5, kCell = 0.0004;
    double x[kColumns + 1][kRows + 1];
    double y[kColumns + 1][kRows + 1];
    FeatureItems items;
    qsizetype holed = -1, island = -1, two_parts = -1, over = -1;

    Sheet()
    {
        std::mt19937 random(7);
        std::uniform_real_distribution<double> jitter(-0.2, 0.2);
        for (int c = 0; c <= kColumns; ++c)
            for (int r = 0; r <= kRows; ++r) {
                const bool edge = c == 0 || r == 0 || c == kColumns || r == kRows;
                x[c][r] = kLon + (c + (edge ? 0 : jitter(random))) * kCell;
                y[c][r] = kLat + (r + (edge ? 0 : jitter(random))) * kCell;
            }
        std::vector<FeatureItem> list;
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kColumns; ++c) {
                const QString name = QStringLiteral("%1-%2").arg(c).arg(r);
                if (c == 6 && r == 4)
                    continue;  // the second part of (5, 4) takes its place
                if (c == 2 && r == 2) {
                    holed = qsizetype(list.size());
                    list.push_back(parcel(name, QStringLiteral("POLYGON (%1, %2)").arg(cell(c, r), hole_ring())));
                } else if (c == 5 && r == 4) {
                    two_parts = qsizetype(list.size());
                    list.push_back(parcel(name, QStringLiteral("MULTIPOLYGON ((%1), (%2))").arg(cell(c, r), cell(6, 4))));
                } else {
                    list.push_back(parcel(name, QStringLiteral("POLYGON (%1)").arg(cell(c, r))));
                }
            }
        island = qsizetype(list.size());
        list.push_back(parcel(QStringLiteral("섬"), QStringLiteral("POLYGON (%1)").arg(hole_ring())));
        over = qsizetype(list.size());
        list.push_back(parcel(QStringLiteral("겹침"), square_deg(kLon + 0.5 * kCell, kLat + 4.5 * kCell, 1.2 * kCell)));
        items = FeatureItems(list);
    }

    QString cell(int c, int r) const
    {
        return QStringLiteral("(%1 %2, %3 %4, %5 %6, %7 %8, %1 %2)")
            .arg(num(x[c][r]), num(y[c][r]), num(x[c + 1][r]), num(y[c + 1][r]), num(x[c + 1][r + 1]),
                 num(y[c + 1][r + 1]), num(x[c][r + 1]), num(y[c][r + 1]));
    }
    // A diamond well inside cell (2, 2).
    QString hole_ring() const
    {
        const double cx = kLon + 2.5 * kCell, cy = kLat + 2.5 * kCell, d = 0.15 * kCell;
        return QStringLiteral("(%1 %2, %3 %4, %1 %5, %6 %4, %1 %2)")
            .arg(num(cx), num(cy - d), num(cx + d), num(cy), num(cy + d), num(cx - d));
    }
};

// Points in the middle of parts, in a hole, between parts, and off the map.
TEST(ParcelPick, HolesPartsAndEmptyLand)
{
    const Sheet sheet;
    ParcelPreview preview;
    preview.set_items(sheet.items, {});
    const double c = Sheet::kCell, x0 = Sheet::kLon, y0 = Sheet::kLat;
    const struct {
        const char* what;
        double lon, lat;
        qsizetype expected;
    } cases[] = {
        {"the holed parcel beside its hole", x0 + 2.5 * c, y0 + 2.5 * c - 0.25 * c, sheet.holed},
        {"in the hole: the island", x0 + 2.5 * c, y0 + 2.5 * c, sheet.island},
        {"first part", x0 + 5.5 * c, y0 + 4.5 * c, sheet.two_parts},
        {"second part", x0 + 6.5 * c, y0 + 4.5 * c, sheet.two_parts},
        {"west of the map", x0 - 0.1 * c, y0 + 1.0 * c, -1},
        {"north of the map", x0 + 3.0 * c, y0 + 6.2 * c, -1},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(preview.parcel_at(k.lon, k.lat), k.expected);
        EXPECT_EQ(preview.parcels_at(k.lon, k.lat), Reference().holding(sheet.items, k.lon, k.lat));
    }

    // With the island gone, the hole is land no parcel covers; its edge is still the parcel's.
    std::vector<FeatureItem> without;
    for (qsizetype p = 0; p < qsizetype(sheet.items.size()); ++p)
        if (p != sheet.island)
            without.push_back(sheet.items[p]);
    preview.set_items(FeatureItems(without), {});
    EXPECT_EQ(preview.parcel_at(x0 + 2.5 * c, y0 + 2.5 * c), -1);
    EXPECT_EQ(preview.parcel_at(x0 + 2.5 * c, y0 + 2.5 * c - 0.15 * c), sheet.holed);  // the hole's vertex

    EXPECT_EQ(preview.parcel_at(NAN, y0), -1);
    ParcelPreview empty;
    EXPECT_EQ(empty.parcel_at(x0, y0), -1);
    EXPECT_TRUE(empty.parcels_meeting(GeoBox{x0, y0, x0 + c, y0 + c}).empty());
}

// Points on shared edges and corners, on the hole's ring and along every edge of the
// sheet: each gives exactly the parcels GEOS says hold it, and parcel_at one of them;
// inside the sheet never none.
TEST(ParcelPick, PointsOnEdgesGiveOneParcelNeverNone)
{
    const Sheet sheet;
    ParcelPreview preview;
    preview.set_items(sheet.items, {});
    const Reference geos;
    std::vector<std::pair<double, double>> points;
    for (int c = 0; c <= Sheet::kColumns; ++c)
        for (int r = 0; r <= Sheet::kRows; ++r) {
            points.emplace_back(sheet.x[c][r], sheet.y[c][r]);  // corners of up to four parcels
            for (const double t : {0.5, 1.0 / 3, 0.9})
                for (const auto& [dc, dr] : {std::pair{1, 0}, std::pair{0, 1}})
                    if (c + dc <= Sheet::kColumns && r + dr <= Sheet::kRows)
                        points.emplace_back(sheet.x[c][r] + t * (sheet.x[c + dc][r + dr] - sheet.x[c][r]),
                                            sheet.y[c][r] + t * (sheet.y[c + dc][r + dr] - sheet.y[c][r]));
        }
    const double cx = Sheet::kLon + 2.5 * Sheet::kCell, cy = Sheet::kLat + 2.5 * Sheet::kCell, d = 0.15 * Sheet::kCell;
    points.emplace_back(cx + d / 2, cy - d / 2);  // on the hole's ring, shared with the island
    points.emplace_back(cx - d, cy);

    std::size_t shared = 0;
    for (const auto& [lon, lat] : points) {
        SCOPED_TRACE(std::to_string(lon) + " " + std::to_string(lat));
        const Positions expected = geos.holding(sheet.items, lon, lat);
        Positions all = preview.parcels_at(lon, lat);
        std::sort(all.begin(), all.end());
        EXPECT_EQ(all, expected);
        const qsizetype one = preview.parcel_at(lon, lat);
        const bool inside = lon > Sheet::kLon && lon < Sheet::kLon + Sheet::kColumns * Sheet::kCell &&
                            lat > Sheet::kLat && lat < Sheet::kLat + Sheet::kRows * Sheet::kCell;
        if (inside) {
            EXPECT_GE(one, 0);
        }
        if (one >= 0) {
            EXPECT_EQ(std::count(expected.begin(), expected.end(), one), 1);
        } else {
            EXPECT_TRUE(expected.empty());
        }
        shared += expected.size() > 1;
    }
    // The fixture does put points on shared edges: every inner corner at least.
    EXPECT_GE(shared, std::size_t((Sheet::kColumns - 1) * (Sheet::kRows - 1)));
}

// Where shapes overlap, the one drawn on top: the current parcel over the selection
// over the found list over the rest, and within a layer the later in the file.
TEST(ParcelPick, OverlapGivesTheParcelDrawnOnTop)
{
    const Sheet sheet;
    ParcelPreview preview;
    preview.set_items(sheet.items, {});
    const double lon = Sheet::kLon + 0.9 * Sheet::kCell, lat = Sheet::kLat + 4.9 * Sheet::kCell;
    const Positions under = preview.parcels_at(lon, lat);
    ASSERT_EQ(under.size(), 2u);
    const qsizetype cell = under[0];
    EXPECT_EQ(under[1], sheet.over);

    const struct {
        const char* what;
        Positions found, selection;
        qsizetype current;
        qsizetype expected;
    } cases[] = {
        {"later in the file", {}, {}, -1, sheet.over},
        {"found over plain", {cell}, {}, -1, cell},
        {"both found: the later", {cell, sheet.over}, {}, -1, sheet.over},
        {"selected over found", {sheet.over}, {cell}, -1, cell},
        {"both selected: the later", {}, {sheet.over, cell}, -1, sheet.over},
        {"the current over the selection", {cell}, {sheet.over}, cell, cell},
        {"the current over a plain one", {}, {}, sheet.over, sheet.over},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        preview.set_found(k.found);
        preview.set_selection(k.selection);
        preview.show(k.current);
        EXPECT_EQ(preview.parcel_at(lon, lat), k.expected);
    }
}

// Rectangles of every kind against GEOS asked about each parcel alone: the same
// parcels, in file order.
TEST(ParcelPick, RectangleMeetsWhatGeosSays)
{
    const Sheet sheet;
    ParcelPreview preview;
    preview.set_items(sheet.items, {});
    const Reference geos;
    const double c = Sheet::kCell, x0 = Sheet::kLon, y0 = Sheet::kLat;
    const double cx = x0 + 2.5 * c, cy = y0 + 2.5 * c;
    std::vector<GeoBox> boxes = {
        {x0 - c, y0 - c, x0 + 9 * c, y0 + 7 * c},                      // the whole sheet
        {x0 + 1.2 * c, y0 + 1.1 * c, x0 + 4.6 * c, y0 + 3.3 * c},      // a block
        {cx - 0.02 * c, cy - 0.02 * c, cx + 0.02 * c, cy + 0.02 * c},  // inside the hole: the island only
        {x0 + 6.2 * c, y0 + 4.2 * c, x0 + 6.8 * c, y0 + 4.8 * c},      // inside the second part
        {x0 + 8 * c, y0, x0 + 9 * c, y0 + 6 * c},                      // touching the east edge only
        {x0 + 3.3 * c, y0 - c, x0 + 3.3 * c, y0 + 7 * c},              // no width: a line across
        {x0 + 3.5 * c, y0 + 3.5 * c, x0 + 3.5 * c, y0 + 3.5 * c},      // a point
        {x0 - 2 * c, y0 - 2 * c, x0 - c, y0 - c},                      // off the map
    };
    // And a few hundred random ones of every size.
    std::mt19937 random(11);
    std::uniform_real_distribution<double> lon(x0 - c, x0 + 9 * c), lat(y0 - c, y0 + 7 * c), size(0, 3 * c);
    for (int i = 0; i < 300; ++i) {
        const double x = lon(random), y = lat(random);
        boxes.push_back({x, y, x + size(random), y + size(random)});
    }
    for (const GeoBox& box : boxes) {
        SCOPED_TRACE(box_wkt(box).toStdString());
        const Positions picked = preview.parcels_meeting(box);
        EXPECT_EQ(picked, geos.meeting(sheet.items, box_wkt(box)));
        EXPECT_TRUE(std::is_sorted(picked.begin(), picked.end()));
    }
    // The island alone in the hole: the holed parcel's true shape stays clear of it.
    EXPECT_EQ(preview.parcels_meeting(boxes[2]), Positions{sheet.island});
    EXPECT_EQ(preview.parcels_meeting(boxes[3]), Positions{sheet.two_parts});
    EXPECT_EQ(preview.parcels_meeting(boxes[0]).size(), sheet.items.size());
    EXPECT_TRUE(preview.parcels_meeting(boxes[7]).empty());
    EXPECT_TRUE(preview.parcels_meeting(GeoBox{}).empty());
    EXPECT_TRUE(preview.parcels_meeting(GeoBox{x0 + 2 * c, y0, x0 + c, y0 + c}).empty());  // min above max
}

// Squares on a grid of exact binary fractions, so neighbours share their edges to the
// last bit: a point on a grid line lies in every square beside it, and the pick gives
// the last of them in the file.
TEST(ParcelPick, GridOfSquaresSharesEveryEdge)
{
    const double size = 1.0 / 4096;
    const FeatureItems items = test::grid_items(20, 20, 127.0, 37.0, size);
    ParcelPreview preview;
    preview.set_items(items, {});
    const Reference geos;
    std::mt19937 random(3);
    std::uniform_int_distribution<int> line(0, 20), middle(0, 19);
    for (int i = 0; i < 200; ++i) {
        // On a vertical grid line, at a corner or halfway along an edge.
        const double lon = 127.0 + line(random) * size;
        const double lat = 37.0 + (i % 2 ? middle(random) + 0.5 : line(random)) * size;
        const Positions expected = geos.holding(items, lon, lat);
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(preview.parcel_at(lon, lat), expected.back());
        Positions all = preview.parcels_at(lon, lat);
        EXPECT_EQ(all, expected);
    }
}

}  // namespace
}  // namespace navrik
