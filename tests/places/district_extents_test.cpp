// The boxes of the 시군구 and the margin a parcel is allowed around its box.

#include "common/error.h"
#include "places/district_extents.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cmath>

namespace navrik {
namespace {

// These tests load district boxes from tab-separated text, look them up by five-digit code, and
// check whether a point lies within a distance of a box. This small table drives the parsing test;
// the margin test builds a box directly, and the last test reads the file in the source tree. Line
// ends are mixed on purpose of coverage: the first two lines end in CRLF, the rest in LF.
const QByteArray TABLE =
    "시군구코드\t시군구명\t폐지여부\t최소경도\t최소위도\t최대경도\t최대위도\r\n"
    "11110\t서울특별시 종로구\t존재\t126.9489\t37.5658\t127.0233\t37.6324\r\n"
    "41820\t경기도 가평군\t폐지\t127.0000\t37.0000\t127.1000\t37.1000\n"
    "41820\t경기도 가평군\t존재\t127.2512\t37.6327\t127.5727\t38.0251\n"
    "4182\t짧은 코드\t존재\t127\t37\t128\t38\n"
    "41830\t숫자 아님\t존재\t127\t37\tx\t38\n"
    "41840\t뒤집힌 상자\t존재\t128\t37\t127\t38\n"
    "41850\t범위 밖\t존재\t127\t37\t181\t38\n"
    "41860\t열 부족\t존재\t127\t37\t128\n"
    "\n"
    "50110\t제주특별자치도 제주시\t존재\t126.1437\t33.2729\t126.9726\t34.0129\n";

TEST(DistrictExtents, ReadsBoxesAndPrefersTheRowInForce)
{
    const DistrictExtents table = DistrictExtents::from_tsv(TABLE);
    // The three are 11110, 41820 counted once, and 50110.
    EXPECT_EQ(table.size(), 3u);
    ASSERT_NE(table.box(41820), nullptr);
    EXPECT_EQ(table.box(41820)->min_lon, 127.2512);
    EXPECT_EQ(table.box(41820)->max_lat, 38.0251);
    EXPECT_EQ(table.name(41820), QStringLiteral("경기도 가평군"));
    EXPECT_EQ(table.name(50110), QStringLiteral("제주특별자치도 제주시"));
    // The first five have rows that each break one rule: four digits, a bound that is no number,
    // minimum longitude 128 above maximum 127, longitude 181, six columns. 36110 has no row.
    for (int code : {4182, 41830, 41840, 41850, 41860, 36110}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(table.box(code), nullptr);
        EXPECT_EQ(table.name(code), std::nullopt);
    }
}

TEST(DistrictExtents, NearCountsTheMarginInMetresOnTheGround)
{
    const DistrictBox box{127.0, 37.0, 127.1, 37.1};
    // A degree of latitude is 111.32 km here, one of longitude at 37.05° N cos() of it.
    const double lat_deg = 2000.0 / 111320.0;
    // About 0.0225 degrees, against 0.0180 for latitude. The cases sit at 1980 m and 2020 m, so a
    // slightly different metre conversion still passes.
    const double lon_deg = 2000.0 / (111320.0 * std::cos(37.05 * 3.14159265358979323846 / 180.0));
    const struct {
        double lon, lat;
        bool near;
    } cases[] = {
        {127.05, 37.05, true},
        {127.1 + lon_deg * 0.99, 37.05, true},  {127.1 + lon_deg * 1.01, 37.05, false},
        {127.0 - lon_deg * 0.99, 37.05, true},  {127.0 - lon_deg * 1.01, 37.05, false},
        {127.05, 37.1 + lat_deg * 0.99, true},  {127.05, 37.1 + lat_deg * 1.01, false},
        {127.05, 37.0 - lat_deg * 0.99, true},  {127.05, 37.0 - lat_deg * 1.01, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lon << ' ' << c.lat);
        EXPECT_EQ(box.near(c.lon, c.lat, 2000.0), c.near);
    }
}

// The copy the program ships has a row for every line of the published file.
TEST(DistrictExtents, TheShippedCopyIsWhole)
{
    const QString path = QStringLiteral(NAVRIK_SOURCE_DIR "/resources/sigungu-extents.tsv");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Trimming drops the final line break, so a header and three rows count as 3. A rejected row
    // or repeated code would make the table smaller.
    const qsizetype rows = file.readAll().trimmed().count('\n');  // less the header
    const DistrictExtents table = DistrictExtents::from_file(path);
    EXPECT_EQ(qsizetype(table.size()), rows);
    EXPECT_EQ(table.name(11110), QStringLiteral("서울특별시 종로구"));
    EXPECT_THROW(DistrictExtents::from_file(QStringLiteral("/nonexistent/sigungu-extents.tsv")), Error);
}

}  // namespace
}  // namespace navrik
