// Parcels whose coordinates no GPS takes (not finite, or outside latitude/longitude
// range, as a wrong input coordinate system gives) never reach a GPX file: their
// files fail, the others are written and valid.

#include "corpus/load_path.h"

#include "gpx/save_gpx.h"
#include "support/gpx_check.h"
#include "support/shapefile_fixture.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iostream>

#include <limits>

namespace navrik::test {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();
const QString kRangeMessage = QStringLiteral("좌표가 경위도 범위를 벗어났습니다. 입력좌표계를 확인하세요.");

// A square near Seoul with one corner replaced.
FeatureItem parcel(const QString& name, double x, double y, int corner)
{
    std::vector<std::pair<double, double>> ring{{127.0, 37.5}, {127.001, 37.5}, {127.001, 37.501}, {127.0, 37.501}};
    ring[std::size_t(corner)] = {x, y};
    ring.push_back(ring.front());
    return FeatureItem{name, name, polygon_wkb(ring)};
}

void expect_valid_gpx_only(const QString& folder, const QStringList& expected)
{
    EXPECT_EQ(folder_entries(folder), expected);
    for (const QString& name : folder_entries(folder)) {
        const SchemaCheck check = validate_gpx(QDir(folder).filePath(name));
        EXPECT_TRUE(check.valid) << name.toStdString() << ": " << check.output.toStdString();
    }
}

TEST(HostileCoordinates, NeverReachAFile)
{
    struct Bad {
        const char* name;
        double x, y;
        int corner;
        bool range_message;  // finite values must be named as a coordinate problem
    };
    const Bad cases[] = {
        {"x-nan", NaN, 37.5, 2, false},        {"y-inf", 127.0, Inf, 1, false},
        {"x-minus-inf", -Inf, 37.5, 3, false}, {"first-nan", NaN, NaN, 0, false},
        {"lat-90.5", 127.0, 90.5, 2, true},    {"lat-minus-91", 127.0, -91.0, 1, true},
        {"lon-180.5", 180.5, 37.5, 2, true},   {"lon-minus-181", -181.0, 37.5, 3, true},
        {"metres", 200000.0, 550000.0, 0, true},
        // Large enough that a plain dot product of the corner's vectors overflows.
        {"huge", 1e308, -1e308, 2, true},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        const FeatureItems items{parcel(QStringLiteral("ok"), 127.0, 37.5, 0), parcel(name, c.x, c.y, c.corner)};

        QTemporaryDir per_parcel;
        const Outcome got = save_gpx(items, {0, 1}, SaveOptions{per_parcel.filePath("m.shp"), "12", true, false});
        ASSERT_TRUE(got.box.has_value());
        EXPECT_EQ(got.box->kind, BoxKind::Warning) << got.box->text.toStdString();
        EXPECT_EQ(got.status, QStringLiteral("일부 저장: L 1 / P 1 (실패 2)"));
        for (const QString& suffix : {QStringLiteral("L: "), QStringLiteral("P: ")}) {
            const QString entry = QStringLiteral("\n- ") + name + suffix;
            EXPECT_TRUE(got.box->text.contains(entry + (c.range_message ? kRangeMessage : QString())))
                << got.box->text.toStdString();
        }
        expect_valid_gpx_only(per_parcel.path(), {"okL.gpx", "okP.gpx"});

        QTemporaryDir merged;
        const Outcome outer = save_gpx(items, {0, 1}, SaveOptions{merged.filePath("m.shp"), "12", true, true});
        ASSERT_TRUE(outer.box.has_value());
        EXPECT_EQ(outer.box->kind, BoxKind::Error);
        EXPECT_EQ(outer.status, QStringLiteral("GPX 저장 실패"));
        if (c.range_message) {
            EXPECT_EQ(outer.box->text, kRangeMessage);
        }
        EXPECT_TRUE(folder_entries(merged.path()).isEmpty());
    }
}

// Metres of a projected map read under "4326": the parcels either fail to build or
// fail to save with the coordinate message; no file is written either way.
TEST(HostileCoordinates, WrongInputCoordinateSystem)
{
    QTemporaryDir dir;
    ShapefileSpec setup;
    setup.fields = {{QStringLiteral("JIBUN")}};
    setup.rows = {{{QStringLiteral("1")}, square_wkt(200000, 550000, 10)},
                 {{QStringLiteral("2")}, square_wkt(200020, 550000, 10)}};
    const QString shp = write_shapefile_set(dir.path(), setup);
    const LoadResult r = run_load_path(shp, QStringLiteral("auto"), QStringLiteral("4326"));
    std::cout << "    metres read as EPSG:4326: " << end_name(r.end) << " " << r.message.toStdString() << "\n";
    if (r.end == LoadResult::End::Failed) {
        EXPECT_EQ(r.failed_step, QStringLiteral("build"));
        EXPECT_TRUE(r.message.startsWith(QStringLiteral("WGS84 변환 실패: "))) << r.message.toStdString();
        return;
    }
    ASSERT_EQ(r.end, LoadResult::End::Built);
    const QStringList before = folder_entries(dir.path());
    const Outcome got = save_gpx(r.items, {0, 1}, SaveOptions{shp, "12", true, false});
    ASSERT_TRUE(got.box.has_value());
    EXPECT_EQ(got.box->kind, BoxKind::Error);
    EXPECT_EQ(got.box->text.count(kRangeMessage), 4) << got.box->text.toStdString();
    EXPECT_EQ(folder_entries(dir.path()), before);
}

}  // namespace
}  // namespace navrik::test
