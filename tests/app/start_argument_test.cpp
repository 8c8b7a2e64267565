// A map opened from the desktop: the program started with the map's path (or a file:
// URL of it) as its one argument. Anything else is left alone with one line on
// standard error.

#include "window_harness.h"

#include "support/shapefile_fixture.h"
#include "support/zip_fixture.h"

#include "app/main_window.h"
#include "app/parcel_list_view.h"
#include "app/start_argument.h"

#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace navrik {
namespace {

// Each row goes through read_start_arguments alone, and the test creates no file, so the expected
// results rest on the text of the arguments.
TEST(StartArguments, TakeOneMapPathOrAFileUrlOfOne)
{
    // An empty ignored_mentions doubles as "no message expected", so a row that expects a refusal
    // must give some text. The row with an empty argument therefore looks for a pair of quote
    // marks.
    struct Case {
        QStringList arguments;
        std::optional<QString> map_path;
        QString ignored_mentions;  // empty: nothing ignored
    };
    // The space and the Hangul make the fully encoded URL differ from the plain path, so its row
    // passes only if the argument is decoded.
    const QString folder = QStringLiteral("/data/지적도 자료");
    // The endings .SHP and .Zip and the scheme FILE: show that letter case does not matter. Two
    // arguments give no path even though both end in .shp, and the message must then contain their
    // count, "2".
    const std::vector<Case> cases{
        {{}, std::nullopt, {}},
        {{folder + "/연속지적도.shp"}, folder + "/연속지적도.shp", {}},
        {{"C:\\지적도\\LSMD_CONT.SHP"}, "C:\\지적도\\LSMD_CONT.SHP", {}},
        {{folder + "/경기 가평군.Zip"}, folder + "/경기 가평군.Zip", {}},
        {{QUrl::fromLocalFile(folder + "/연속지적도.shp").toString(QUrl::FullyEncoded)}, folder + "/연속지적도.shp", {}},
        {{"FILE:///tmp/a.shp"}, "/tmp/a.shp", {}},
        {{folder + "/연속지적도.dbf"}, std::nullopt, "연속지적도.dbf"},
        {{"https://example.com/a.shp"}, std::nullopt, "https://example.com/a.shp"},
        {{"file:///tmp/notes.txt"}, std::nullopt, "notes.txt"},
        {{QString()}, std::nullopt, "\"\""},
        {{"a.shp", "b.shp"}, std::nullopt, "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(" | ").toStdString());
        const StartArgument start = read_start_arguments(c.arguments);
        EXPECT_EQ(start.map_path, c.map_path);
        // Checked in both directions: a message where none is due fails just as a missing one
        // does.
        EXPECT_EQ(start.ignored.has_value(), !c.ignored_mentions.isEmpty());
        if (start.ignored) {
            EXPECT_TRUE(start.ignored->contains(c.ignored_mentions)) << start.ignored->toStdString();
            EXPECT_FALSE(start.ignored->contains(QLatin1Char('\n')));
        }
    }
}

class DesktopOpen : public testing::Test {
protected:
    // A fatal assertion here keeps the test body from running, so no test starts without its
    // folder.
    void SetUp() override
    {
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("지적도 자료")));
        test::ShapefileSpec set;
        set.base_name = QStringLiteral("연속지적도");
        set.fields = {{"JIBUN"}};
        set.rows = {{{QStringLiteral("12-3")}, test::square_wkt(200000, 500000, 10)},
                    {{QStringLiteral("산 7")}, test::square_wkt(200020, 500000, 10)}};
        shp = test::write_shapefile_set(dir.filePath(QStringLiteral("지적도 자료")), set);
    }

    // The window as start-up makes it from `arguments`, once its scheduled loads have run.
    std::unique_ptr<test::Window> started(const QStringList& arguments)
    {
        const StartArgument start = read_start_arguments(arguments);
        auto w = std::make_unique<test::Window>([&start](Dialogs* d) { return make_main_window(d, start); });
        // Without this step the checks would see the window before its map is loaded.
        test::run_scheduled_loads();
        return w;
    }

    // Removed with its contents when the fixture is destroyed, after the windows local to the test
    // body are gone.
    QTemporaryDir dir;
    QString shp;
    // The count 2 is the number of rows written in SetUp; change both together.
    const QString loaded = QStringLiteral("로드 완료: 2건 | CRS: EPSG:5186");
};

TEST_F(DesktopOpen, OpensTheMapAsIfItsPathWereTyped)
{
    // Both spellings must end as the same local path in the entry, never as the URL. Each gets a
    // window of its own.
    for (const QString& argument : {shp, QUrl::fromLocalFile(shp).toString(QUrl::FullyEncoded)}) {
        SCOPED_TRACE(argument.toStdString());
        const auto w = started({argument});
        EXPECT_EQ(w->app->ent_shp->text(), shp);
        EXPECT_EQ(w->app->shp_path_var.get(), shp);
        EXPECT_EQ(w->log.last(), test::status_line(loaded));
        // The parentheses keep the macro from splitting the braced list at its comma.
        EXPECT_EQ(w->rows(w->app->lst_left), (QStringList{"12-3", "산 7"}));
        // Nothing else changed: the options are the new window's.
        EXPECT_EQ(w->app->search_var.get(), QString());
        EXPECT_FALSE(w->app->merge_one_var.get());
    }
}

TEST_F(DesktopOpen, OpensADistrictZip)
{
    const QString zip = dir.filePath(QStringLiteral("지적도 자료/경기 가평군.zip"));
    test::write_zip(zip, test::shapefile_set_entries(shp, QStringLiteral("LSMD/")), test::ZipNames::Utf8Flag);
    const auto w = started({zip});
    // The entry keeps the path of the archive, not that of the shapefile inside it.
    EXPECT_EQ(w->app->ent_shp->text(), zip);
    EXPECT_EQ(w->log.last(), test::status_line(loaded));
}

TEST_F(DesktopOpen, AnythingElseLeavesTheWindowAsNew)
{
    // The second case repeats a path that opens when given alone, so only the number of arguments
    // can be the reason it is refused.
    for (const QStringList& arguments : {QStringList{dir.filePath("지적도 자료/연속지적도.dbf")},
                                         QStringList{shp, shp}}) {
        SCOPED_TRACE(arguments.join(" | ").toStdString());
        const auto w = started(arguments);
        EXPECT_EQ(w->app->ent_shp->text(), QString());
        // Scheduled loads have already run by now, so an empty log means that no load reported
        // anything.
        EXPECT_EQ(w->log, QStringList());
        EXPECT_EQ(w->app->status_var.get(), QStringLiteral("SHP를 선택하세요."));
    }
}

}  // namespace
}  // namespace navrik
