/*
 * Checks the reading of coordinates out of WKB and their return as two-dimensional WKB, with GDAL
 * as the reference. wkb_collect_xy appends x and y to two arrays and gives the size of the 2D
 * result; wkb_write_2d then goes through the same input again and takes the changed coordinates
 * from two pointers. Both calls must therefore get the same bytes, and the output must be
 * allocated with the size from the first. Broken input has to be refused with nothing left in the
 * arrays.
 */
#include "cadastral/wkb_2d.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <ogr_geometry.h>

#include <memory>

using navrik::wkb_collect_xy;
using navrik::wkb_write_2d;

namespace {

std::unique_ptr<OGRGeometry> from_wkt(const char* wkt)
{
    OGRGeometry* geom = nullptr;
    EXPECT_EQ(OGRGeometryFactory::createFromWkt(wkt, nullptr, &geom), OGRERR_NONE) << wkt;
    // createFromWkt hands over a geometry that the caller must free; the unique pointer takes it.
    return std::unique_ptr<OGRGeometry>(geom);
}

QByteArray wkb_of(const OGRGeometry& geom, OGRwkbByteOrder order, OGRwkbVariant variant)
{
    QByteArray out(qsizetype(geom.WkbSize()), '\0');
    geom.exportToWkb(order, reinterpret_cast<unsigned char*>(out.data()), variant);
    return out;
}

// Collect, shift every coordinate, write back: the result must be GDAL's own 2D
// little-endian WKB of the shifted geometry.
TEST(Wkb2d, RewritesAnyTypeAsShiftedTwoDimensionalWkb)
{
    const char* const cases[] = {
        "POINT (1 2)",
        "LINESTRING (1 2,3 4,5 6)",
        "POLYGON ((0 0,0 10,10 10,10 0,0 0),(2 2,3 2,3 3,2 2))",
        "MULTIPOLYGON (((0 0,0 1,1 1,0 0)),((5 5,5 6,6 6,6 5,5 5),(5.2 5.2,5.4 5.2,5.2 5.4,5.2 5.2)))",
        "POLYGON Z ((0 0 7,0 1 7,1 1 7,0 0 7))",
        "POLYGON M ((0 0 7,0 1 7,1 1 7,0 0 7))",
        "MULTILINESTRING ZM ((0 0 1 2,1 1 3 4))",
        "GEOMETRYCOLLECTION (POINT (1 1),LINESTRING (0 0,2 2),POLYGON ((0 0,0 1,1 1,0 0)))",
    };
    for (const char* wkt : cases) {
        SCOPED_TRACE(wkt);
        const auto geom = from_wkt(wkt);
        // The reference is made from a clone, so geom keeps its Z and M values for the input
        // below.
        auto expected = std::unique_ptr<OGRGeometry>(geom->clone());
        expected->flattenTo2D();
        struct Shift : OGRCoordinateTransformation {
            OGRSpatialReference* GetSourceCS() override { return nullptr; }
            OGRSpatialReference* GetTargetCS() override { return nullptr; }
            int Transform(int n, double* x, double* y, double*, double*, int* ok) override
            {
                for (int i = 0; i < n; ++i) {
                    x[i] += 1000.0;
                    y[i] -= 0.5;
                    // GDAL may pass no array for the per-point results.
                    if (ok)
                        ok[i] = TRUE;
                }
                return TRUE;
            }
            OGRCoordinateTransformation* Clone() const override { return new Shift(*this); }
            OGRCoordinateTransformation* GetInverse() const override { return nullptr; }
        } shift;
        expected->transform(&shift);
        const QByteArray want = wkb_of(*expected, wkbNDR, wkbVariantIso);

        for (OGRwkbByteOrder order : {wkbNDR, wkbXDR}) {
            // The variants write a Z type differently: ISO adds 1000 to the type number, the older
            // form sets its high bit. Both must end as the plain 2D type.
            for (OGRwkbVariant variant : {wkbVariantIso, wkbVariantOldOgc}) {
                const QByteArray in = wkb_of(*geom, order, variant);
                std::vector<double> xs{-1.0}, ys{-1.0};  // earlier content stays
                const auto size = wkb_collect_xy(in, xs, ys);
                ASSERT_TRUE(size.has_value());
                ASSERT_EQ(*size, std::size_t(want.size()));
                ASSERT_EQ(xs.size(), ys.size());
                EXPECT_EQ(xs.front(), -1.0);
                for (std::size_t i = 1; i < xs.size(); ++i) {
                    xs[i] += 1000.0;
                    ys[i] -= 0.5;
                }
                QByteArray out(qsizetype(*size), '\0');
                // Starts behind the -1.0 that was there before. wkb_write_2d moves both pointers
                // on, so finding them at the end of the arrays proves that no coordinate was left
                // over or read twice.
                const double* x = xs.data() + 1;
                const double* y = ys.data() + 1;
                wkb_write_2d(in, x, y, out.data());
                EXPECT_EQ(out.toHex(), want.toHex());
                EXPECT_EQ(x, xs.data() + xs.size());
                EXPECT_EQ(y, ys.data() + ys.size());
            }
        }
    }
}

TEST(Wkb2d, EmptyGeometriesGiveNoCoordinates)
{
    for (const char* wkt : {"POLYGON EMPTY", "MULTIPOLYGON EMPTY", "POINT EMPTY",
                            "GEOMETRYCOLLECTION (POLYGON EMPTY, POINT EMPTY)"}) {
        SCOPED_TRACE(wkt);
        const auto geom = from_wkt(wkt);
        std::vector<double> xs, ys;
        EXPECT_TRUE(wkb_collect_xy(wkb_of(*geom, wkbNDR, wkbVariantIso), xs, ys).has_value());
        // ISO WKB writes an empty point as a pair of NaN values; these must not be collected as a
        // coordinate.
        EXPECT_TRUE(xs.empty());
    }
}

TEST(Wkb2d, RefusesTruncatedAndForeignBytes)
{
    const auto geom = from_wkt("MULTIPOLYGON (((0 0,0 1,1 1,0 0)),((5 5,5 6,6 6,5 5)))");
    const QByteArray wkb = wkb_of(*geom, wkbNDR, wkbVariantIso);
    std::vector<double> xs{42.0}, ys{42.0};
    // Tries each proper prefix, so the cut falls once at every byte of the headers, counts and
    // coordinates.
    for (qsizetype n = 0; n < wkb.size(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_FALSE(wkb_collect_xy(QByteArrayView(wkb.constData(), n), xs, ys).has_value());
        EXPECT_EQ(xs.size(), 1u);  // nothing left behind by a refused geometry
    }
    // A circular string (not a shapefile type), a bad byte-order mark, a count far
    // beyond the bytes present.
    const QByteArray circular = QByteArray::fromHex("0108000000000000000000");
    const QByteArray bad_order = QByteArray::fromHex("02010000000000000000000000000000000000f03f");
    // The count is 0x7FFFFFFF points with four bytes behind it. At 16 bytes a point the needed
    // size does not fit in 32 bits, so a narrow product could wrap round and seem to fit.
    const QByteArray huge_count = QByteArray::fromHex("0102000000ffffff7f00000000");
    for (const QByteArray& bytes : {circular, bad_order, huge_count})
        EXPECT_FALSE(wkb_collect_xy(bytes, xs, ys).has_value()) << bytes.toHex().constData();
}

}  // namespace
