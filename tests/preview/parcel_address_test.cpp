// The address of a parcel of a loaded map, from its PNU column.

#include "places/legal_dong_table.h"
#include "preview/parcel_address.h"
#include "preview_items.h"
#include "support/shapefile_fixture.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace navrik {
namespace {

// Keyed by the ten-digit code that opens a PNU; the two codes here are those of the first two
// parcels below.
const QByteArray TABLE =
    "법정동코드\t법정동명\t폐지여부\n"
    "4113510900\t경기도 성남시 분당구 정자동\t존재\n"
    "4729025321\t경상북도 경산시 하양읍 대곡리\t존재\n";

// Through the load: the PNU of each parcel's own row, whatever the name column.
TEST(PnuAddress, ParcelsOfALoadedMap)
{
    // Removes the shapefile set when destroyed; declared before the items, it outlives them.
    QTemporaryDir dir;
    test::ShapefileSpec setup;
    setup.text_encoding = TextEncoding::Cp949;
    setup.fields = {{"JIBUN"}, {"PNU"}};
    // The first two rows share the JIBUN 63-4, so only the PNU can tell their addresses apart:
    // 4113510900 picks the table row, and 0063 and 0004 at the end give 63-4.
    setup.rows = {
        {{QStringLiteral("63-4"), QStringLiteral("4113510900100630004")}, test::square_wkt(200000, 500000, 10)},
        {{QStringLiteral("63-4"), QStringLiteral("4729025321100630004")}, test::square_wkt(200010, 500000, 10)},
        {{QStringLiteral("12"), QStringLiteral("123")}, test::square_wkt(200020, 500000, 10)},
        {{QStringLiteral("13"), std::monostate{}}, test::square_wkt(200030, 500000, 10)},
    };
    const FeatureItems items = test::load_items(test::write_shapefile_set(dir.path(), setup));
    // Rows with a short or null PNU must still load, since the checks below go by row position.
    ASSERT_EQ(items.size(), 4u);
    const LegalDongTable table = LegalDongTable::from_tsv(TABLE);
    EXPECT_EQ(parcel_address(table, items, 0), QStringLiteral("경기도 성남시 분당구 정자동 63-4"));
    EXPECT_EQ(parcel_address(table, items, 1), QStringLiteral("경상북도 경산시 하양읍 대곡리 63-4"));
    // "123" is too short to hold a ten-digit code.
    EXPECT_EQ(parcel_address(table, items, 2), std::nullopt);
    EXPECT_EQ(parcel_address(table, items, 3), std::nullopt);
    // One past the last row, 3.
    EXPECT_EQ(parcel_address(table, items, 4), std::nullopt);

    const FeatureItems no_pnu{test::parcel("1", test::square_deg(127, 37, 0.001))};
    EXPECT_EQ(parcel_address(table, no_pnu, 0), std::nullopt);
}

}  // namespace
}  // namespace navrik
