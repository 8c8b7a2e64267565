// Lot numbers with line-break and tab characters inside (a .dbf value may hold any
// byte) come back from the saved files exactly as they were: XML readers turn a raw
// carriage return into a line feed, so it must be written as a character reference.

#include "corpus/load_path.h"

#include "gpx/save_gpx.h"
#include "support/gpx_check.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace navrik::test {
namespace {

FeatureItem square(const QString& name)
{
    return FeatureItem{name, name,
                       polygon_wkb({{127.0, 37.5}, {127.001, 37.5}, {127.001, 37.501}, {127.0, 37.501}, {127.0, 37.5}})};
}

TEST(HostileNames, LineBreaksInsideLotNumbersSurviveTheRoundTrip)
{
    const QStringList names{QStringLiteral("1\r2"), QStringLiteral("3\r\n4"), QStringLiteral("5\n6"),
                            QStringLiteral("7\t8"), QStringLiteral("9\r\r10")};
    std::vector<FeatureItem> items;
    for (const QString& n : names)
        items.push_back(square(n));
    QTemporaryDir dir;
    const Outcome got = save_gpx(FeatureItems(items), {0, 1, 2, 3, 4}, SaveOptions{dir.filePath("m.shp"), "12", true, true});
    ASSERT_TRUE(got.box.has_value());
    ASSERT_EQ(got.box->kind, BoxKind::Information) << got.box->text.toStdString();

    const QString base = safe_filename(names.front());
    const ReadGpx outline = read_gpx(dir.filePath(base + QStringLiteral("외L.gpx")));
    const ReadGpx vertices = read_gpx(dir.filePath(base + QStringLiteral("외P.gpx")));
    ASSERT_EQ(outline.tracks.size(), std::size_t(names.size()));
    for (qsizetype i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(outline.tracks[std::size_t(i)].name, names[i]);
    }
    ASSERT_EQ(vertices.waypoints.size(), std::size_t(names.size()) * 4);
    for (qsizetype i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(vertices.waypoints[std::size_t(i) * 4].name, names[i] + QStringLiteral("-1"));
    }
    for (const QString& file : folder_entries(dir.path())) {
        const SchemaCheck check = validate_gpx(dir.filePath(file));
        EXPECT_TRUE(check.valid) << check.output.toStdString();
    }
}

}  // namespace
}  // namespace navrik::test
