/*
 * Drives save_gpx with small in-memory parcels and compares both halves of the result: the message
 * box and status in Outcome, and the files that land in a temporary folder. The fixture tests
 * start from options(), which points at that folder, save, check the texts through expect_outcome
 * or by hand, then look at files() and at the GPX read back by checked(). Selections are
 * zero-based positions into the item list, and their order matters for merged names. The table
 * tests at the end need no folder and pin corner angle, file name and folder rules as pairs of
 * input and result.
 */
#include "gpx/output_path.h"
#include "gpx/save_gpx.h"
#include "gpx_test_items.h"
#include "support/gpx_check.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>

namespace navrik {
namespace {

using test::make_item;

// Five distinct points plus the closing one. (127.001 37) lies on the straight bottom edge, so it
// is no corner and the vertex file gets 4 waypoints, not 5.
const char* const SQUARE = "POLYGON ((127 37, 127.001 37, 127.002 37, 127.002 37.002, 127 37.002, 127 37))";
// Three corners and the closing point, which gives 3 waypoints.
const char* const TRIANGLE = "POLYGON ((128 38, 128.01 38, 128 38.01, 128 38))";
// Has neither an outline nor vertices, so a per-parcel save of it fails twice, once for the L file
// and once for the P file.
const char* const POINT = "POINT (127 37)";
const QString NO_OUTLINE = QStringLiteral("외곽선(라인)을 만들 수 없는 지오메트리입니다.");
const QString NO_VERTEX_OUTLINE = QStringLiteral("꼭지점을 만들 수 없는 지오메트리입니다.");

class SaveGpx : public testing::Test {
protected:
    // Leaves corners_only at its default; the test that depends on that option sets it itself.
    SaveOptions options(bool merge = false) const
    {
        SaveOptions o;
        // No map.shp is created in these tests and the saves still succeed: the path serves to
        // name the output folder.
        o.shp_path_text = dir.filePath("map.shp");
        o.corner_angle_text = QStringLiteral("12");
        o.merge_one = merge;
        return o;
    }

    // Hidden files are listed so that a leftover temporary file would show up. Folders are not
    // listed, which FailedReplaceKeepsEarlierFiles relies on. The sorting lets callers compare
    // with a fixed list.
    QStringList files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    test::ReadGpx checked(const QString& name) const
    {
        const QString file = dir.filePath(name);
        const auto schema = test::validate_gpx(file);
        // An ASSERT cannot be used in a function that returns a value, so after a schema failure
        // the file is still read and the caller's checks still run.
        EXPECT_TRUE(schema.valid) << name.toStdString() << ": " << schema.output.toStdString();
        return test::read_gpx(file);
    }

    // Whatever a test left in its folder must be valid GPX that GDAL can read.
    void TearDown() override { test::expect_folder_gpx_valid(dir.path()); }

    // Deleted with its contents when the fixture object is destroyed, which comes after TearDown
    // has inspected it.
    QTemporaryDir dir;
};

// Compares the texts in full. Passing std::nullopt as status demands that no status was set, which
// differs from an empty status text.
void expect_outcome(const Outcome& got, BoxKind kind, const QString& title, const QString& text,
                    const std::optional<QString>& status)
{
    // Must come before the lines that dereference the box. A fatal failure here leaves this helper
    // but not the calling test, which goes on.
    ASSERT_TRUE(got.box.has_value());
    EXPECT_EQ(got.box->kind, kind);
    EXPECT_EQ(got.box->title, title);
    EXPECT_EQ(got.box->text, text);
    EXPECT_EQ(got.status, status);
}

TEST_F(SaveGpx, RefusalsTouchNothing)
{
    SaveOptions bad = options();
    bad.corner_angle_text = QStringLiteral("abc");
    // Position 0 does not exist in an empty list, so the check for a loaded map has to come before
    // the selection is used. The unreadable angle must not change the message either.
    expect_outcome(save_gpx({}, {0}, bad), BoxKind::Warning, "저장 불가", "지적도를 먼저 로드하세요.", std::nullopt);
    expect_outcome(save_gpx({make_item("1", SQUARE)}, {}, options()), BoxKind::Warning, "저장 불가",
                   "오른쪽(선택된 지번)에 1개 이상 추가하세요.", std::nullopt);
    EXPECT_TRUE(files().isEmpty());
}

TEST_F(SaveGpx, PerParcelSuccessWithNamesXmlMustEscape)
{
    const QString lot = QStringLiteral("산 1&2<3>");
    // The first item is not selected. It would show up in files() if the save ignored the
    // positions.
    const FeatureItems items{make_item("unused", TRIANGLE), make_item(lot, SQUARE), make_item("10", TRIANGLE)};
    const Outcome got = save_gpx(items, {1, 2}, options());
    expect_outcome(got, BoxKind::Information, "저장 완료",
                   "GPX 저장 완료\n\n- 외곽선(L): 2개\n- 꼭지점(P): 2개\n\n저장 위치:\n" + dir.path(),
                   QStringLiteral("GPX 저장 완료: L 2 / P 2"));
    // In the file name "<" and ">" each become "_", while "&" is kept: 산 1&2<3> gives 산 1&2_3_ and
    // then L.gpx or P.gpx.
    EXPECT_EQ(files(), (QStringList{"10L.gpx", "10P.gpx", "산 1&2_3_L.gpx", "산 1&2_3_P.gpx"}));

    const auto outline = checked("산 1&2_3_L.gpx");
    ASSERT_EQ(outline.tracks.size(), 1u);
    // Inside the GPX the lot number is unchanged; the replacement characters belong to the file
    // name alone.
    EXPECT_EQ(outline.tracks[0].name, lot);
    const auto vertices = checked("산 1&2_3_P.gpx");
    ASSERT_EQ(vertices.waypoints.size(), 4u);
    // Vertex names count from 1, so index 3 carries the suffix -4.
    EXPECT_EQ(vertices.waypoints[3].name, lot + "-4");
    EXPECT_EQ(checked("10L.gpx").tracks.at(0).name, "10");
    EXPECT_EQ(checked("10P.gpx").waypoints.size(), 3u);
}

// The bend angle text and the corners-only option reach the vertex file.
TEST_F(SaveGpx, OptionsReachTheVertexFile)
{
    // an open line that bends by about 11 degrees at its middle vertex
    const double turn = 11.0 * 3.14159265358979323846 / 180.0;
    // The second leg has the same length of 0.001 as the first, turned by 11 degrees, which puts
    // the bend between the thresholds 10 and 12 used below.
    const auto item = test::make_line_item("b", {{127, 37}, {127.001, 37}, {127.001 + 0.001 * std::cos(turn), 37 + 0.001 * std::sin(turn)}});
    // A count of 2 means the two ends of the line, 3 adds the bend. At 12 the bend of 11 is too
    // flat, at 10 it counts. "abc" and the empty text fall back to 12, "0" is raised to 0.5. With
    // corners_only off the angle plays no part and the bend stays.
    const std::vector<std::tuple<QString, bool, std::size_t>> cases{
        {"12", true, 2}, {"abc", true, 2}, {"", true, 2}, {"10", true, 3}, {"0", true, 3}, {"12", false, 3},
    };
    // The rounds share one folder and one name, so from the second on each save also replaces the
    // previous pair.
    for (const auto& [angle, corners_only, count] : cases) {
        SCOPED_TRACE(angle.toStdString() + (corners_only ? " corners" : " all"));
        SaveOptions o = options();
        o.corner_angle_text = angle;
        o.corners_only = corners_only;
        EXPECT_EQ(save_gpx({item}, {0}, o).status, QStringLiteral("GPX 저장 완료: L 1 / P 1"));
        EXPECT_EQ(checked("bP.gpx").waypoints.size(), count);
    }
}

TEST_F(SaveGpx, MergedPairCarriesTheFirstSelectedName)
{
    // The list order is 8, 7 but both selections begin with position 1. The merged name 7외 thus
    // proves that the selection order decides, not the list order.
    const FeatureItems items{make_item("8", TRIANGLE), make_item("7", SQUARE)};
    for (const Positions& selection : {Positions{1}, Positions{1, 0}}) {
        SCOPED_TRACE(selection.size());
        const Outcome got = save_gpx(items, selection, options(true));
        expect_outcome(got, BoxKind::Information, "저장 완료",
                       "GPX 저장 완료: 2개\n\n- " + dir.filePath("7외L.gpx") + "\n- " + dir.filePath("7외P.gpx"),
                       QStringLiteral("GPX 저장 완료: 7외L.gpx / 7외P.gpx"));
        EXPECT_EQ(files(), (QStringList{"7외L.gpx", "7외P.gpx"}));
        EXPECT_EQ(checked("7외L.gpx").tracks.size(), selection.size());
        // The square gives 4 waypoints and the triangle 3, so the merged pair holds 7.
        EXPECT_EQ(checked("7외P.gpx").waypoints.size(), selection.size() == 1 ? 4u : 7u);
    }
}

// The merged save writes the outline file first and then fails on the vertices. The outline file
// stays behind without tracks, and TearDown still demands that it is valid GPX.
TEST_F(SaveGpx, MergedWithoutOutlinesKeepsTheOutlineFileAndFails)
{
    const FeatureItems items{make_item("1", POINT), make_item("2", "MULTIPOINT ((127 37), (128 38))")};
    expect_outcome(save_gpx(items, {0, 1}, options(true)), BoxKind::Error, "저장 실패", "추출된 꼭지점이 없습니다.",
                   QStringLiteral("GPX 저장 실패"));
    EXPECT_EQ(files(), QStringList{"1외L.gpx"});
    const auto outline = checked("1외L.gpx");
    EXPECT_TRUE(outline.tracks.empty());
}

TEST_F(SaveGpx, MergedFailureIsTheOuterFailure)
{
    SaveOptions o = options(true);
    // The folder "missing" is not created, so the merged files cannot be opened there.
    o.shp_path_text = dir.filePath("missing/map.shp");
    const Outcome got = save_gpx({make_item("1", SQUARE)}, {0}, o);
    ASSERT_TRUE(got.box.has_value());
    EXPECT_EQ(got.box->kind, BoxKind::Error);
    EXPECT_EQ(got.box->title, "저장 실패");
    // The text comes from the system and varies, so it is checked for being present, not for its
    // wording.
    EXPECT_FALSE(got.box->text.isEmpty());
    EXPECT_EQ(got.status, QStringLiteral("GPX 저장 실패"));

    // Fresh options, so that the folder is usable again and the coordinates are what fails.
    o = options(true);
    // Values such as 200000 and 450000 are far beyond 180 and 90 degrees, as with coordinates in
    // metres that were never converted.
    const Outcome range = save_gpx({make_item("1", "POLYGON ((200000 450000, 200010 450000, 200000 450010, 200000 450000))")},
                                   {0}, o);
    expect_outcome(range, BoxKind::Error, "저장 실패", "좌표가 경위도 범위를 벗어났습니다. 입력좌표계를 확인하세요.",
                   QStringLiteral("GPX 저장 실패"));
    // Unlike a merged save without outlines, neither failure leaves an outline file behind.
    EXPECT_TRUE(files().isEmpty());
}

TEST_F(SaveGpx, PartialSave)
{
    const FeatureItems items{make_item("1", SQUARE), make_item("2", POINT), make_item("3", TRIANGLE)};
    // The counts are of files, not parcels: three parcels ask for 6 files, 4 are written, and the
    // point accounts for both failures.
    expect_outcome(save_gpx(items, {0, 1, 2}, options()), BoxKind::Warning, "일부 저장",
                   "저장 성공\n- 외곽선(L): 2개\n- 꼭지점(P): 2개\n\n저장 실패: 2개\n\n- 2L: " + NO_OUTLINE +
                       "\n- 2P: " + NO_VERTEX_OUTLINE,
                   QStringLiteral("일부 저장: L 2 / P 2 (실패 2)"));
    EXPECT_EQ(files(), (QStringList{"1L.gpx", "1P.gpx", "3L.gpx", "3P.gpx"}));
}

TEST_F(SaveGpx, AllFailListsTwelveAndCountsAll)
{
    std::vector<FeatureItem> items;
    Positions selection;
    QStringList entries;
    // Seven points fail twice each, which makes 14 failures, two more than the message lists.
    for (int i = 1; i <= 7; ++i) {
        items.push_back(make_item(QString::number(i), POINT));
        selection.push_back(i - 1);
        // Six parcels with two entries each fill the 12 lines; parcel 7 is left out of the
        // expected text. A save that fails completely states no total.
        if (i <= 6)
            entries << QString::number(i) + "L: " + NO_OUTLINE << QString::number(i) + "P: " + NO_VERTEX_OUTLINE;
    }
    expect_outcome(save_gpx(FeatureItems(items), selection, options()), BoxKind::Error, "저장 실패",
                   "저장에 실패했습니다.\n\n- " + entries.join("\n- "), QStringLiteral("GPX 저장 실패"));

    // with one success among them, the warning counts all 14 and still lists 12
    items.push_back(make_item("ok", SQUARE));
    // Position 7 is the item "ok", so the one success comes after the 14 failures.
    selection.push_back(7);
    const Outcome partial = save_gpx(FeatureItems(items), selection, options());
    expect_outcome(partial, BoxKind::Warning, "일부 저장",
                   "저장 성공\n- 외곽선(L): 1개\n- 꼭지점(P): 1개\n\n저장 실패: 14개\n\n- " + entries.join("\n- "),
                   QStringLiteral("일부 저장: L 1 / P 1 (실패 14)"));
}

TEST_F(SaveGpx, PathWithoutFolderWritesIntoTheWorkingDirectory)
{
    // The working directory belongs to the whole process, so it is remembered here and put back
    // before the outcome is checked.
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    SaveOptions o = options();
    // A bare file name has no folder part. The blanks around it, including the ideographic space
    // U+3000, must not get in the way.
    o.shp_path_text = QStringLiteral("  map.shp\u3000");
    const Outcome got = save_gpx({make_item("5", SQUARE)}, {0}, o);
    QDir::setCurrent(before);
    // The folder is empty, so nothing follows the last line break of the message.
    expect_outcome(got, BoxKind::Information, "저장 완료",
                   "GPX 저장 완료\n\n- 외곽선(L): 1개\n- 꼭지점(P): 1개\n\n저장 위치:\n",
                   QStringLiteral("GPX 저장 완료: L 1 / P 1"));
    EXPECT_EQ(files(), (QStringList{"5L.gpx", "5P.gpx"}));
}

// Tests run as root, so permission bits cannot stand in for an unwritable folder; a
// "folder" that is a regular file, or /proc, refuses new files for root too.
TEST_F(SaveGpx, UnwritableFoldersFailEveryFileWithTheSystemMessage)
{
    // An empty regular file, used below as if it were a folder.
    QFile plain(dir.filePath("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    const std::vector<QString> paths{dir.filePath("missing/map.shp"), dir.filePath("plain/map.shp"),
                                     QStringLiteral("/proc/map.shp")};
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        SaveOptions o = options();
        o.shp_path_text = path;
        const Outcome got = save_gpx({make_item("1", SQUARE)}, {0}, o);
        ASSERT_TRUE(got.box.has_value());
        EXPECT_EQ(got.box->kind, BoxKind::Error);
        EXPECT_EQ(got.status, QStringLiteral("GPX 저장 실패"));
        const QStringList lines = got.box->text.split('\n');
        // The four lines are the headline, a blank line, and one entry for each of the two files.
        ASSERT_EQ(lines.size(), 4);
        EXPECT_EQ(lines[0], "저장에 실패했습니다.");
        // "- 1L: " is 6 characters long, so a longer line means that a system message follows it.
        EXPECT_TRUE(lines[2].startsWith("- 1L: ") && lines[2].size() > 6) << lines[2].toStdString();
        EXPECT_TRUE(lines[3].startsWith("- 1P: ") && lines[3].size() > 6) << lines[3].toStdString();
    }
    EXPECT_EQ(files(), QStringList{"plain"});
    // The save must not create a folder that the path merely names.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("missing")));
}

// A failed replace leaves the earlier file whole: here the outline's name is taken by
// a folder and the vertex file holds an earlier export.
TEST_F(SaveGpx, FailedReplaceKeepsEarlierFiles)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir("1L.gpx"));
    QFile earlier(dir.filePath("2P.gpx"));
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("earlier export");
    earlier.close();

    const Outcome got = save_gpx({make_item("1", SQUARE), make_item("2", POINT)}, {0, 1}, options());
    ASSERT_TRUE(got.box.has_value());
    EXPECT_EQ(got.box->kind, BoxKind::Warning);
    // Parcel 1 loses its outline to the folder of that name but gets its vertex file. Parcel 2 is
    // a point and fails twice, which makes 3 failures.
    EXPECT_EQ(got.status, QStringLiteral("일부 저장: L 0 / P 1 (실패 3)"));
    EXPECT_TRUE(QFileInfo(dir.filePath("1L.gpx")).isDir());
    EXPECT_EQ(test::file_bytes(dir.filePath("2P.gpx")), QByteArray("earlier export"));
    // 1L.gpx is missing from this list because it is a folder, and files() lists regular files.
    EXPECT_EQ(files(), (QStringList{"1P.gpx", "2P.gpx"}));
    // TearDown expects the GPX files in the folder to be valid, so this one has to go first.
    QFile::remove(dir.filePath("2P.gpx"));  // a stand-in, not GPX
}

// Parcels whose lot numbers give one base name each keep their own pair of files.
TEST_F(SaveGpx, RepeatedBaseNamesGetNumberedSuffixes)
{
    const FeatureItems items{make_item("12/3", SQUARE), make_item("12:3", TRIANGLE), make_item("12_3", SQUARE),
                             make_item("12_3_2", TRIANGLE)};
    expect_outcome(save_gpx(items, {0, 1, 2, 3}, options()), BoxKind::Information, "저장 완료",
                   "GPX 저장 완료\n\n- 외곽선(L): 4개\n- 꼭지점(P): 4개\n\n저장 위치:\n" + dir.path(),
                   QStringLiteral("GPX 저장 완료: L 4 / P 4"));
    // Names are given out in selection order. "12/3" takes 12_3, and "12:3" finds that taken and
    // gets 12_3_2. "12_3" finds both taken and gets 12_3_3. The lot really called 12_3_2 then
    // meets a used name and becomes 12_3_2_2.
    const std::vector<std::pair<QString, QString>> expected{
        {"12_3", "12/3"}, {"12_3_2", "12:3"}, {"12_3_3", "12_3"}, {"12_3_2_2", "12_3_2"}};
    EXPECT_EQ(files().size(), 8);
    for (const auto& [base, lot] : expected) {
        SCOPED_TRACE(base.toStdString());
        const auto outline = checked(base + "L.gpx");
        ASSERT_EQ(outline.tracks.size(), 1u);
        // The track name keeps the original lot number, which is how a renumbered file can still
        // be told apart.
        EXPECT_EQ(outline.tracks[0].name, lot);
        const auto vertices = checked(base + "P.gpx");
        ASSERT_FALSE(vertices.waypoints.empty());
        EXPECT_EQ(vertices.waypoints[0].name, lot + "-1");
    }
}

TEST_F(SaveGpx, OutOfRangeParcelFailsOnlyItsOwnFiles)
{
    const FeatureItems items{make_item("far", "POLYGON ((200000 450000, 200010 450000, 200000 450010, 200000 450000))"),
                             make_item("near", SQUARE)};
    const QString message = QStringLiteral("좌표가 경위도 범위를 벗어났습니다. 입력좌표계를 확인하세요.");
    // The range error stops the two files of "far" but not the parcel after it.
    expect_outcome(save_gpx(items, {0, 1}, options()), BoxKind::Warning, "일부 저장",
                   "저장 성공\n- 외곽선(L): 1개\n- 꼭지점(P): 1개\n\n저장 실패: 2개\n\n- farL: " + message +
                       "\n- farP: " + message,
                   QStringLiteral("일부 저장: L 1 / P 1 (실패 2)"));
    EXPECT_EQ(files(), (QStringList{"nearL.gpx", "nearP.gpx"}));
}

TEST(ReadCornerAngle, Table)
{
    // Blank or malformed text gives 12; a number is limited to 0.5 through 60. NaN of either sign
    // ends at 60. Exponents beyond the range of a double still count as numbers: 1e400 gives 60
    // and 1e-400 gives 0.5. A decimal comma, full-width digits, hexadecimal and trailing
    // characters make the text malformed.
    const std::vector<std::pair<QString, double>> cases{
        {"", 12.0},          {"   ", 12.0},        {"\u3000\t", 12.0},    {"15", 15.0},
        {" 15 ", 15.0},      {"\u300015\u00A0", 15.0}, {"7.5", 7.5},      {"0", 0.5},
        {"0.1", 0.5},        {"-5", 0.5},          {"100", 60.0},         {"60", 60.0},
        {"0.5", 0.5},        {"59.99", 59.99},     {"12,5", 12.0},        {"abc", 12.0},
        {"nan", 60.0},       {"NaN", 60.0},        {"-nan", 60.0},        {"inf", 60.0},
        {"+Infinity", 60.0}, {"-inf", 0.5},        {"-INFINITY", 0.5},    {"1e400", 60.0},
        {"-1e400", 0.5},     {"1e-400", 0.5},      {"0.00001e99999999999999999999", 60.0},
        {"15abc", 12.0},     {"1_5", 12.0},        {"\uFF11\uFF15", 12.0}, {"0x10", 12.0},
        {".5e1", 5.0},       {"5.", 5.0},          {"+20", 20.0},         {"2E1", 20.0},
        {".", 12.0},         {"e5", 12.0},         {"1e", 12.0},          {"+-1", 12.0},
        {"infinityx", 12.0}, {"in", 12.0},         {"1 5", 12.0},         {"nan(1)", 12.0},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(read_corner_angle(text), expected);
    }
}

// The preview tells the user what the save makes of the text; it must agree with the save.
TEST(ReadCornerAngle, SaysWhetherTheTextWasReadAndLimited)
{
    // Keeps apart two reasons why the angle may differ from what was typed: the text was no number
    // (readable is false), or the number was out of range (limited is true).
    struct Case {
        QString text;
        double angle;
        bool readable;
        bool limited;
    };
    // Blank text counts as readable although it yields the default 12, while "abc" yields the same
    // 12 as unreadable. The limits 0.5 and 60 themselves are not reported as limited.
    const std::vector<Case> cases{
        {"", 12.0, true, false},      {"15", 15.0, true, false},   {"60", 60.0, true, false},
        {"0.5", 0.5, true, false},    {"100", 60.0, true, true},   {"0", 0.5, true, true},
        {"nan", 60.0, true, true},    {"-inf", 0.5, true, true},   {"abc", 12.0, false, false},
        {"12,5", 12.0, false, false}, {"1e400", 60.0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const CornerAngleReading reading = read_corner_angle_text(c.text);
        EXPECT_EQ(reading.angle, c.angle);
        EXPECT_EQ(reading.angle, read_corner_angle(c.text));
        EXPECT_EQ(reading.readable, c.readable);
        EXPECT_EQ(reading.limited, c.limited);
    }
}

TEST(SafeFilename, Table)
{
    // A run of forbidden characters becomes one "_" (a:?b gives a_b) and a run of white space one
    // space, with blanks at the ends removed. U+3000, U+00A0 and \x1C count as white space; U+200B
    // and \x01 do not and stay. "export" stands in when nothing is left. The literal "a\x01" "b"
    // is split because the hex escape would otherwise take in the b.
    const std::vector<std::pair<std::optional<QString>, QString>> cases{
        {std::nullopt, "export"},
        {QString(), "export"},
        {QStringLiteral(" \t\u3000 "), "export"},
        {QStringLiteral("12/3"), "12_3"},
        {QStringLiteral("a:?b"), "a_b"},
        {QStringLiteral("12 / 3"), "12 _ 3"},
        {QStringLiteral("a\t  b"), "a b"},
        {QStringLiteral("???"), "_"},
        {QStringLiteral(" / "), "_"},
        {QStringLiteral("  산 12-3  "), "산 12-3"},
        {QStringLiteral("a\\b|c\"d<e>f*g"), "a_b_c_d_e_f_g"},
        {QStringLiteral("name."), "name."},
        {QStringLiteral("\u3000a\u00A0\u2003b\u2029"), "a b"},
        {QStringLiteral("a\u200Bb"), "a\u200Bb"},
        {QString::fromUtf8("a\x01" "b"), QString::fromUtf8("a\x01" "b")},
        {QStringLiteral("a\x1C\x1F b"), "a b"},
    };
    for (const auto& [name, expected] : cases) {
        SCOPED_TRACE(name.value_or("<none>").toStdString());
        EXPECT_EQ(safe_filename(name), expected);
    }
}

TEST(OutputPath, FolderAndJoin)
{
    // The folder is the text before the last slash, without slashes at its end: a//map.shp gives
    // a. A folder made of slashes alone is kept as it is, so /map.shp gives / and not an empty
    // text, which would mean the working directory.
    const std::vector<std::pair<QString, QString>> folders{
        {"/data/map.shp", "/data"}, {"/map.shp", "/"},        {"map.shp", ""},     {"", ""},
        {"a//map.shp", "a"},        {"//map.shp", "//"},      {"a/b/", "a/b"},     {"rel/dir/m.shp", "rel/dir"},
    };
    for (const auto& [path, folder] : folders) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(output_folder(path), folder);
    }
    // An empty folder adds no separator, as "/xL.gpx" would point at the root. A folder that
    // already ends in a slash gets no second one.
    EXPECT_EQ(join_output_path("", "xL.gpx"), "xL.gpx");
    EXPECT_EQ(join_output_path("/", "xL.gpx"), "/xL.gpx");
    EXPECT_EQ(join_output_path("/data", "xL.gpx"), "/data/xL.gpx");
}

}  // namespace
}  // namespace navrik
