/*
 * Runs the GPX writers on small parcels and reads the files back, comparing names, order and
 * coordinates with the input. Two kinds of writer are covered, outlines as tracks and vertices as
 * waypoints, each for a single parcel and for a selection merged into one file. The failure tests
 * check the message and also what is left on disk. A last test holds the vertex writer against
 * parcel_corner_waypoints, which must agree with it in results and in failures.
 */
#include "common/error.h"
#include "gpx/corner_waypoints.h"
#include "gpx/gpx_writers.h"
#include "gpx_test_items.h"
#include "support/gpx_check.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace navrik {
namespace {

using test::make_item;
using test::ReadGpx;

// Each test gets a fresh folder of its own. TearDown looks through it while it still exists; the
// folder goes when the fixture is destroyed afterwards.
class GpxWriters : public testing::Test {
protected:
    QString path(const QString& name) const { return dir.filePath(name); }

    // Every file the writers make must pass the schema and read back in GDAL.
    static ReadGpx checked(const QString& file)
    {
        // A schema failure is recorded without stopping, so the file is still read and the test's
        // own checks add to the picture.
        const auto schema = test::validate_gpx(file);
        EXPECT_TRUE(schema.valid) << schema.output.toStdString();
        return test::read_gpx(file);
    }

    // Keeps the file's order, so one comparison covers names, numbering and sequence.
    static std::vector<QString> waypoint_names(const ReadGpx& gpx)
    {
        std::vector<QString> names;
        for (const auto& w : gpx.waypoints)
            names.push_back(w.name);
        return names;
    }

    // Both ends are included: lot 12-3 from 1 to 7 gives 12-3-1 up to 12-3-7.
    static std::vector<QString> numbered(const QString& lot, int from, int to)
    {
        std::vector<QString> names;
        for (int k = from; k <= to; ++k)
            names.push_back(lot + u'-' + QString::number(k));
        return names;
    }

    // Whatever a test left in its folder must be valid GPX that GDAL can read.
    void TearDown() override { test::expect_folder_gpx_valid(dir.path()); }

    QTemporaryDir dir;
};

// Realistic Korean coordinates with full double precision: they must come back bit for bit.
constexpr const char* TWO_LINES =
    "MULTIPOLYGON (((127.02783940123456 37.49792010987654, 127.02801234567891 37.49792010987654, "
    "127.02812345678912 37.49801234567891, 127.02801234567891 37.49812345678912, "
    "127.02783940123456 37.49812345678912, 127.02783940123456 37.49792010987654)), "
    "((127.1 37.6, 127.2 37.6, 127.2 37.7, 127.1 37.7, 127.1 37.6)))";

TEST_F(GpxWriters, OutlineTrackHasOneSegmentPerLineWithEveryCoordinate)
{
    // The name holds characters that XML must escape as well as Hangul, and has to come back
    // unchanged as the track name.
    const auto item = make_item(QStringLiteral("산 12-3 & <가>"), TWO_LINES);
    _write_gpx_line_single(path("a.gpx"), item);
    const ReadGpx gpx = checked(path("a.gpx"));

    EXPECT_TRUE(gpx.waypoints.empty());
    ASSERT_EQ(gpx.tracks.size(), 1u);
    EXPECT_EQ(gpx.tracks[0].name, item.name_raw);
    const auto& segs = gpx.tracks[0].segments;
    ASSERT_EQ(segs.size(), 2u);
    ASSERT_EQ(segs[0].size(), 6u);
    ASSERT_EQ(segs[1].size(), 5u);
    // (lat, lon) exactly as in the geometry, closing point included
    EXPECT_EQ(segs[0][0], std::make_pair(37.49792010987654, 127.02783940123456));
    EXPECT_EQ(segs[0][2], std::make_pair(37.49801234567891, 127.02812345678912));
    EXPECT_EQ(segs[0][5], segs[0][0]);
    EXPECT_EQ(segs[1][1], std::make_pair(37.6, 127.2));
    EXPECT_EQ(segs[1][4], segs[1][0]);
}

TEST_F(GpxWriters, WaypointCounterRunsOnAcrossLines)
{
    // a square (4 corners, one straight mid-side point) and a triangle (3 corners)
    const auto item = make_item(QStringLiteral("12-3"),
                                "MULTIPOLYGON (((127 37, 127.001 37, 127.002 37, 127.002 37.002, 127 37.002, 127 37)), "
                                "((128 38, 128.01 38, 128 38.01, 128 38)))");
    // The first ring stores six points; without the closing repeat and the straight one four are
    // left. The triangle stores four and gives three, so the names run from 1 to 7.
    _write_gpx_vertices_single(path("p.gpx"), item, 12.0, true);
    const ReadGpx gpx = checked(path("p.gpx"));
    EXPECT_TRUE(gpx.tracks.empty());
    EXPECT_EQ(waypoint_names(gpx), numbered("12-3", 1, 7));
    ASSERT_EQ(gpx.waypoints.size(), 7u);
    EXPECT_EQ(gpx.waypoints[1].lon, 127.002);  // the straight point (127.001) is not a corner
    EXPECT_EQ(gpx.waypoints[1].lat, 37.0);
    EXPECT_EQ(gpx.waypoints[4].lon, 128.0);  // second line starts at 5, without the ring's repeat
    EXPECT_EQ(gpx.waypoints[6].lat, 38.01);

    // Without the corner filter the straight point counts as well, but the closing repeats still
    // do not: 5 + 3 = 8.
    _write_gpx_vertices_single(path("all.gpx"), item, 12.0, false);
    EXPECT_EQ(waypoint_names(checked(path("all.gpx"))), numbered("12-3", 1, 8));
}

TEST_F(GpxWriters, MergedFilesKeepSelectionOrderAndRestartNumbering)
{
    const FeatureItems items{
        make_item("11", "POLYGON ((127 37, 127.01 37, 127.01 37.01, 127 37))"),
        make_item("no outline", "POINT (127 37)"),
        make_item("10", "POLYGON ((126 36, 126.01 36, 126.01 36.01, 126 36.01, 126 36))"),
    };
    // Runs against the order of the list, so output that followed the list would show. Position 1
    // is a point without an outline and must be skipped without an empty track or a gap.
    const Positions selection{2, 1, 0};
    _write_gpx_lines_merged(path("l.gpx"), items, selection);
    _write_gpx_vertices_merged(path("p.gpx"), items, selection, 12.0, true);

    const ReadGpx lines = checked(path("l.gpx"));
    ASSERT_EQ(lines.tracks.size(), 2u);
    EXPECT_EQ(lines.tracks[0].name, "10");
    EXPECT_EQ(lines.tracks[1].name, "11");
    EXPECT_EQ(lines.tracks[1].segments.at(0).size(), 4u);

    // Numbers start again at 1 for each parcel: four corners for lot 10, then three for lot 11.
    std::vector<QString> expected = numbered("10", 1, 4);
    for (const auto& n : numbered("11", 1, 3))
        expected.push_back(n);
    EXPECT_EQ(waypoint_names(checked(path("p.gpx"))), expected);
}

TEST_F(GpxWriters, MergedSelectionWithoutOutlines)
{
    const FeatureItems items{make_item("1", "POINT (127 37)"), make_item("2", "MULTIPOINT ((127 37))")};
    // For outlines an empty result is no failure: the file is still written, valid but without
    // tracks. The vertex writer below treats the same selection as an error.
    _write_gpx_lines_merged(path("l.gpx"), items, {0, 1});
    const ReadGpx lines = checked(path("l.gpx"));
    EXPECT_TRUE(lines.tracks.empty());
    EXPECT_TRUE(lines.waypoints.empty());

    try {
        _write_gpx_vertices_merged(path("p.gpx"), items, {0, 1}, 12.0, true);
        ADD_FAILURE() << "no failure";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("추출된 꼭지점이 없습니다."));
    }
    EXPECT_FALSE(QFileInfo::exists(path("p.gpx")));
}

// A writer that fails for lack of geometry opens nothing: an earlier file stays as it was.
TEST_F(GpxWriters, FailuresBeforeWritingLeaveEarlierFilesAlone)
{
    // The writer is wrapped as a function of the target path, so one loop can drive single and
    // merged writers alike.
    struct Case {
        const char* name;
        std::function<void(const QString&)> write;
        QString message;
    };
    const auto point = make_item("9", "POINT (127 37)");
    // Read as degrees, 200000 and 450000 lie far outside longitude and latitude, as happens when
    // plane coordinates were never converted.
    const auto far_away = make_item("9", "POLYGON ((200000 450000, 200010 450000, 200010 450010, 200000 450000))");
    const QString range = QStringLiteral("좌표가 경위도 범위를 벗어났습니다. 입력좌표계를 확인하세요.");
    // In the merged cases the point comes first and is merely skipped; the second parcel then
    // makes the whole file fail. The lambdas hold references to the two parcels, which live until
    // the end of the test.
    const std::vector<Case> cases{
        {"line single, point", [&](const QString& p) { _write_gpx_line_single(p, point); },
         QStringLiteral("외곽선(라인)을 만들 수 없는 지오메트리입니다.")},
        {"vertices single, point", [&](const QString& p) { _write_gpx_vertices_single(p, point, 12.0, true); },
         QStringLiteral("꼭지점을 만들 수 없는 지오메트리입니다.")},
        {"line single, projected metres", [&](const QString& p) { _write_gpx_line_single(p, far_away); }, range},
        {"vertices single, projected metres",
         [&](const QString& p) { _write_gpx_vertices_single(p, far_away, 12.0, true); }, range},
        {"lines merged, projected metres",
         [&](const QString& p) { _write_gpx_lines_merged(p, {point, far_away}, {0, 1}); }, range},
        {"vertices merged, projected metres",
         [&](const QString& p) { _write_gpx_vertices_merged(p, {point, far_away}, {0, 1}, 12.0, true); }, range},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString target = path("old.txt");  // not GPX: kept out of the TearDown check
        QFile old(target);
        // Opening for writing empties the file, so each case starts from the same content although
        // the path is reused.
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("earlier content");
        // Closing flushes the text to disk before the writer is tried on the same path.
        old.close();
        try {
            c.write(target);
            ADD_FAILURE() << "no failure";
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), c.message);
        }
        EXPECT_EQ(test::file_bytes(target), QByteArray("earlier content"));
        // The target must also be the only visible file, so a partly written one under another
        // name would be noticed.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"old.txt"});
    }
}

TEST_F(GpxWriters, BadWkbFailsWithGeosMessage)
{
    const FeatureItem broken{QStringLiteral("1"), QStringLiteral("1"), QByteArray::fromHex("0103000000")};
    try {
        _write_gpx_line_single(path("x.gpx"), broken);
        ADD_FAILURE() << "no failure";
    } catch (const Error& e) {
        // The text comes from GEOS and may differ between its versions, so only its presence is
        // checked.
        EXPECT_FALSE(e.message().isEmpty());
    }
    EXPECT_FALSE(QFileInfo::exists(path("x.gpx")));
}

TEST_F(GpxWriters, SelectionPositionOutsideTheListIsAFailure)
{
    const FeatureItems items{make_item("1", "POLYGON ((127 37, 127.01 37, 127.01 37.01, 127 37))")};
    // Position 1 is one past the end of a list of one. The valid position 0 comes before it, and
    // still no file may appear for that parcel.
    EXPECT_THROW(_write_gpx_lines_merged(path("l.gpx"), items, {0, 1}), Error);
    EXPECT_THROW(_write_gpx_vertices_merged(path("p.gpx"), items, {-1}, 12.0, true), Error);
    EXPECT_FALSE(QFileInfo::exists(path("l.gpx")));
}

}  // namespace
}  // namespace navrik

namespace navrik {
namespace {

// What the single vertex writer writes (or the failure it raises) and what
// parcel_corner_waypoints gives must be the same for every parcel and option.
TEST_F(GpxWriters, CornerWaypointsAreWhatTheVertexFileHolds)
{
    // The first three have vertices within range; the point has no line to take vertices from, and
    // the last is out of range.
    const std::vector<FeatureItem> parcels{
        test::make_item("12-3", TWO_LINES),
        test::make_item("side", "POLYGON ((127 37, 127.001 37, 127.002 37, 127.002 37.002, 127 37.002, 127 37))"),
        test::make_item("line", "LINESTRING (127 37, 127.001 37, 127.001 37.001)"),
        test::make_item("point", "POINT (127 37)"),
        test::make_item("far", "POLYGON ((200000 450000, 200010 450000, 200010 450010, 200000 450000))"),
    };
    // Counts the files and also numbers them. It moves on only after a success, so a failed case
    // passes its file name to the next one. With three angles and two filter settings each good
    // parcel adds six, and a loop in which everything failed alike would be caught at the end.
    int written = 0;
    for (const FeatureItem& item : parcels)
        for (const double angle : {0.5, 12.0, 60.0})
            for (const bool corners_only : {true, false}) {
                SCOPED_TRACE(item.name_raw.toStdString() + " " + std::to_string(angle) + " " +
                             std::to_string(corners_only));
                const QString file = path(QStringLiteral("v%1.gpx").arg(written));
                // Empty means that no Error was raised.
                QString writer_failure, function_failure;
                try {
                    _write_gpx_vertices_single(file, item, angle, corners_only);
                } catch (const Error& e) {
                    writer_failure = e.message();
                }
                std::vector<GpxWaypoint> waypoints;
                // Tried on its own, so a failure of the writer does not keep the function from
                // being asked as well.
                try {
                    waypoints = parcel_corner_waypoints(item, angle, corners_only);
                } catch (const Error& e) {
                    function_failure = e.message();
                }
                // One comparison covers both outcomes: either both strings are empty, or both
                // sides failed with the same message.
                EXPECT_EQ(function_failure, writer_failure);
                if (!writer_failure.isEmpty())
                    continue;
                ++written;
                const ReadGpx gpx = checked(file);
                ASSERT_EQ(gpx.waypoints.size(), waypoints.size());
                for (std::size_t i = 0; i < waypoints.size(); ++i) {
                    EXPECT_EQ(gpx.waypoints[i].name, waypoints[i].name);
                    // Exact equality holds only if the digits in the file read back to the same
                    // double.
                    EXPECT_EQ(gpx.waypoints[i].lat, waypoints[i].lat);
                    EXPECT_EQ(gpx.waypoints[i].lon, waypoints[i].lon);
                }
            }
    // Both kinds of outcome were met: files for the first three parcels, failures for the rest.
    EXPECT_EQ(written, 3 * 6);
}

}  // namespace
}  // namespace navrik
