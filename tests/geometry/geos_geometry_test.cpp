/*
 * Checks how GeosGeometry takes in and hands over geometries: ISO WKB in two and three dimensions,
 * unreadable WKB and WKT, and moves. wkb_of writes the test bytes with the GEOS C writer, so what
 * is read back can be held against a known source. Bad input must come out as an Error, and the
 * same context must go on working afterwards.
 */
#include "common/error.h"
#include "geometry/geom_to_lines.h"
#include "geometry/geos_geometry.h"
#include "geometry/line_coordinates.h"

#include <geos_c.h>
#include <gtest/gtest.h>

#include <utility>

namespace navrik {
namespace {

QByteArray wkb_of(const GeosContext& ctx, const GeosGeometry& geom, int dimensions)
{
    GEOSWKBWriter* writer = GEOSWKBWriter_create_r(ctx.handle());
    GEOSWKBWriter_setByteOrder_r(ctx.handle(), writer, GEOS_WKB_NDR);
    // This is an upper limit: 3 writes heights only when the geometry has them, and 2 drops them.
    GEOSWKBWriter_setOutputDimension_r(ctx.handle(), writer, dimensions);
    // ISO marks heights by adding 1000 to the type code, so a polygon is 3 without and 1003 with
    // them; the extended flavour sets a high bit instead.
    GEOSWKBWriter_setFlavor_r(ctx.handle(), writer, GEOS_WKB_ISO);
    size_t size = 0;
    unsigned char* bytes = GEOSWKBWriter_write_r(ctx.handle(), writer, geom.get(), &size);
    // The bytes belong to GEOS, so they are copied here before being freed; the returned array no
    // longer depends on the writer or the context.
    QByteArray out(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(size));
    GEOSFree_r(ctx.handle(), bytes);
    GEOSWKBWriter_destroy_r(ctx.handle(), writer);
    return out;
}

TEST(GeosGeometry, ReadsIsoWkbWithAndWithoutZ)
{
    GeosContext ctx;
    const auto source = GeosGeometry::from_wkt(ctx, "POLYGON Z ((127.5 37.25 3, 127.6 37.25 4, 127.6 37.3 5, 127.5 37.25 3))");
    for (const int dims : {2, 3}) {
        SCOPED_TRACE(dims);
        const QByteArray wkb = wkb_of(ctx, source, dims);
        const auto geom = GeosGeometry::from_wkb(ctx, wkb);
        EXPECT_EQ(GEOSHasZ_r(ctx.handle(), geom.get()), dims == 3 ? 1 : 0);
        const auto lines = _geom_to_lines(ctx, geom.get());
        ASSERT_EQ(lines.size(), 1u);
        const auto coords = line_coordinates(ctx, lines[0].get());
        ASSERT_EQ(coords.size(), 4u);
        // Exact comparison is right here: WKB stores the binary doubles, so nothing is rounded on
        // the way.
        EXPECT_EQ(coords[1].x, 127.6);
        EXPECT_EQ(coords[1].y, 37.25);
    }
}

TEST(GeosGeometry, BadInputThrowsWithGeosMessage)
{
    GeosContext ctx;
    // The second array is given its length because its bytes include zeros, where a plain C string
    // would end.
    for (const QByteArray& bytes : {QByteArray(), QByteArray("\x01\x03\x00\x00", 4),
                                    QByteArray::fromHex("0102000000050000000000")}) {
        SCOPED_TRACE(bytes.toHex().toStdString());
        try {
            GeosGeometry::from_wkb(ctx, bytes);
            ADD_FAILURE() << "no exception";
        } catch (const Error& e) {
            // GEOS's own reason comes through its error handler, not our fallback text
            EXPECT_FALSE(e.message().isEmpty());
            EXPECT_NE(e.message(), QStringLiteral("지오메트리(WKB)를 읽을 수 없습니다.")) << e.what();
        }
    }
    EXPECT_THROW(GeosGeometry::from_wkt(ctx, "POLYGON ((0 0, 1 0"), Error);
    // A failure leaves the context usable.
    EXPECT_NO_THROW(GeosGeometry::from_wkt(ctx, "POINT (1 2)"));
}

TEST(GeosGeometry, MoveTransfersOwnership)
{
    GeosContext ctx;
    auto a = GeosGeometry::from_wkt(ctx, "LINESTRING (0 0, 1 1)");
    // Kept to show that the move hands over the very same geometry and not a clone.
    const GEOSGeom_t* raw = a.get();
    GeosGeometry b = std::move(a);
    // If the source kept its pointer, both destructors would free the same line.
    EXPECT_EQ(a.get(), nullptr);
    EXPECT_EQ(b.get(), raw);
    b = GeosGeometry::from_wkt(ctx, "POINT (3 4)");  // frees the line (valgrind would tell)
    EXPECT_EQ(GEOSGeomTypeId_r(ctx.handle(), b.get()), GEOS_POINT);
}

}  // namespace
}  // namespace navrik
