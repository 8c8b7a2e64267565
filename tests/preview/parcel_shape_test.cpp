// Rings read straight from the stored WKB, and the quick bounds the index is built from.

#include "preview/parcel_shape.h"
#include "preview_items.h"

#include <QtEndian>
#include <gtest/gtest.h>

#include <cmath>

namespace navrik {
namespace {

using test::wkb_of;

// Holds its own copy of the coordinates, since a ShapeRing's points are reached only through its
// shape. They compare as exact doubles, so 5.1 must come back unchanged.
struct Ring {
    RingRole role;
    std::vector<std::pair<double, double>> points;
    bool operator==(const Ring& o) const { return role == o.role && points == o.points; }
};

std::vector<Ring> rings_of(const ParcelShape& shape)
{
    std::vector<Ring> out;
    for (const ShapeRing& r : shape.rings) {
        Ring ring{r.role, {}};
        for (std::uint32_t i = 0; i < r.count; ++i)
            ring.points.emplace_back(shape.begin_of(r)[i].x, shape.begin_of(r)[i].y);
        out.push_back(ring);
    }
    return out;
}

TEST(ParcelShape, RingsComeInWkbOrderWithTheirRoles)
{
    using R = RingRole;
    // An EMPTY member adds no ring, nested collections are flattened in place, and points are
    // passed over: POINT (9 9) leaves no trace beside the line and the polygon.
    const struct {
        const char* wkt;
        std::vector<Ring> rings;
    } cases[] = {
        {"POLYGON ((0 0, 4 0, 4 4, 0 0), (1 1, 2 1, 2 2, 1 1))",
         {{R::Outer, {{0, 0}, {4, 0}, {4, 4}, {0, 0}}}, {R::Hole, {{1, 1}, {2, 1}, {2, 2}, {1, 1}}}}},
        {"MULTIPOLYGON (((0 0, 1 0, 1 1, 0 0)), EMPTY, ((5 5, 6 5, 6 6, 5 5), (5.1 5.1, 5.2 5.1, 5.2 5.2, 5.1 5.1)))",
         {{R::Outer, {{0, 0}, {1, 0}, {1, 1}, {0, 0}}},
          {R::Outer, {{5, 5}, {6, 5}, {6, 6}, {5, 5}}},
          {R::Hole, {{5.1, 5.1}, {5.2, 5.1}, {5.2, 5.2}, {5.1, 5.1}}}}},
        {"LINESTRING (1 2, 3 4)", {{R::Line, {{1, 2}, {3, 4}}}}},
        {"GEOMETRYCOLLECTION (POINT (9 9), GEOMETRYCOLLECTION (LINESTRING (0 0, 1 1)), POLYGON ((0 0, 1 0, 1 1, 0 0)))",
         {{R::Line, {{0, 0}, {1, 1}}}, {R::Outer, {{0, 0}, {1, 0}, {1, 1}, {0, 0}}}}},
        {"MULTIPOINT ((1 1), (2 2))", {}},
        {"POLYGON EMPTY", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wkt);
        ParcelShape shape;
        shape.points.push_back({99, 99});  // what was there before goes
        // Points alone and an empty polygon still read as success with no rings, unlike the
        // refused bytes further down, which return false.
        ASSERT_TRUE(read_parcel_shape(wkb_of(c.wkt), shape));
        EXPECT_EQ(rings_of(shape), c.rings);
    }
}

TEST(ParcelShape, BoundsCoverEveryCoordinate)
{
    // The point alone sets min_x -3 and max_y 9, so bounds must count points even though they make
    // no ring.
    const GeoBox b = wkb_bounds(wkb_of("GEOMETRYCOLLECTION (POINT (-3 9), POLYGON ((0 0, 4 0, 4 4, 0 0), (1 1, 2 1, 2 2, 1 1)))"));
    EXPECT_EQ(b.min_x, -3);
    EXPECT_EQ(b.max_x, 4);
    EXPECT_EQ(b.min_y, 0);
    EXPECT_EQ(b.max_y, 9);
    EXPECT_TRUE(wkb_bounds(wkb_of("POLYGON EMPTY")).empty());
    // ISO WKB writes an empty point as NaN coordinates, which must not get into the box.
    EXPECT_TRUE(wkb_bounds(wkb_of("POINT EMPTY")).empty());
}

// Bytes that are not 2D little-endian ISO WKB give nothing, never a read past the end.
TEST(ParcelShape, OtherBytesGiveNothing)
{
    const QByteArray good = wkb_of("POLYGON ((0 0, 4 0, 4 4, 0 0))");
    QByteArray big_endian = good;
    big_endian[0] = 0;
    QByteArray with_z = good;
    // The type follows the byte-order byte; 1003 is a polygon with Z, while the coordinates behind
    // it stay in pairs.
    qToLittleEndian<quint32>(1003, with_z.data() + 1);
    QByteArray huge_count = good;
    // The ring count sits at offset 5 and now promises far more rings than the bytes hold.
    qToLittleEndian<quint32>(0x7FFFFFFF, huge_count.data() + 5);
    QByteArray deep;  // collections nested past any map's needs
    for (int i = 0; i < 40; ++i) {
        deep.append(char(1));
        deep.append(QByteArray::fromHex("0700000001000000"));
    }
    // One byte short and one byte over are both refused, so a reading must end exactly at the last
    // byte.
    const QByteArray cases[] = {
        {}, good.first(good.size() - 1), good + QByteArray(1, '\0'), big_endian, with_z, huge_count, deep,
        QByteArray::fromHex("0108000000"),
    };
    for (const QByteArray& bytes : cases) {
        SCOPED_TRACE(bytes.toHex().left(40).toStdString());
        ParcelShape shape;
        EXPECT_FALSE(read_parcel_shape(bytes, shape));
        // The cut polygon still has three whole points before its break; none may be left behind.
        EXPECT_TRUE(shape.rings.empty() && shape.points.empty());
        EXPECT_TRUE(wkb_bounds(bytes).empty());
    }
}

}  // namespace
}  // namespace navrik
