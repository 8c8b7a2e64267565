// The saves of the other formats without their window: the GPX save's refusals, the
// file name offered, the parcels taken, the map's system, and failures reported
// with the file's name while an earlier file stays.

#include "cadastral/map_plane.h"
#include "common/error.h"
#include "gpx/save_gpx.h"
#include "sheet/export_save.h"
#include "sheet_map.h"
#include "support/shapefile_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace navrik {
namespace {

const QString RANGE_MESSAGE = QStringLiteral("좌표가 경위도 범위를 벗어났습니다. 입력좌표계를 확인하세요.");

ExportRequest request(const test::LoadedMap& map, const Positions& selection)
{
    ExportRequest r;
    r.items = map.items;
    r.selection = selection;
    r.shp_path_text = map.shp_path;
    r.corner_angle_text = QStringLiteral("12");
    return r;
}

QByteArray bytes_of(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(ExportSave, RefusesWithTheGpxSavesOwnBoxes)
{
    QTemporaryDir dir;
    const test::LoadedMap map = test::load_sheet_map(dir.path(), test::mixed_parcels(200000, 550000));
    SaveOptions gpx;
    gpx.shp_path_text = map.shp_path;
    for (const auto& [items, selection] : {std::pair{FeatureItems(), Positions{0}}, std::pair{map.items, Positions{}}}) {
        const std::optional<Outcome> refusal = export_refusal(items, selection);
        ASSERT_TRUE(refusal);
        const Outcome expected = save_gpx(items, selection, gpx);
        EXPECT_EQ(refusal->box, expected.box);
        EXPECT_EQ(refusal->status, expected.status);
    }
    EXPECT_FALSE(export_refusal(map.items, {0}));
    EXPECT_EQ(QDir(dir.path()).entryList({"*.gpx"}).size(), 0);
}

// The merged GPX pair's base: "{first lot}외", the bare lot for one parcel, made safe
// for a file name, in the folder of the path entry as it reads now.
TEST(ExportSave, OffersTheMergedPairsBaseInTheMapsFolder)
{
    const FeatureItems items = {FeatureItem{QStringLiteral("12/3"), {}, QByteArray("x")},
                                FeatureItem{QStringLiteral("4"), {}, QByteArray("x")}};
    ExportRequest r;
    r.items = items;
    r.shp_path_text = QStringLiteral("  /data/지적도/map.shp ");
    r.selection = {0};
    EXPECT_EQ(export_default_path(r, QStringLiteral(".kmz")), QStringLiteral("/data/지적도/12_3.kmz"));
    r.selection = {1, 0};
    EXPECT_EQ(export_default_path(r, QStringLiteral(".pdf")), QStringLiteral("/data/지적도/4외.pdf"));
    r.shp_path_text = QStringLiteral("map.shp");
    EXPECT_EQ(export_default_path(r, QStringLiteral(".csv")), QStringLiteral("4외.csv"));
    EXPECT_EQ(export_map_name(QStringLiteral(" /data/지적도/map.shp ")), QStringLiteral("map.shp"));
}

TEST(ExportSave, TakesTheMergedSavesParcelsInSelectionOrder)
{
    QTemporaryDir dir;
    const test::LoadedMap map = test::load_sheet_map(dir.path(), test::mixed_parcels(200000, 550000));
    // A parcel that gives no outline (a point) in the middle of the selection is left out.
    std::vector<FeatureItem> items;
    for (const FeatureItem& item : map.items)
        items.push_back(item);
    items.insert(items.begin() + 1, FeatureItem{QStringLiteral("점"), QStringLiteral("점"),
                                                QByteArray::fromHex("0101000000000000000000604000000000000043C0")});
    const FeatureItems with_point(items);
    const std::vector<ExportParcel> got = gather_export_parcels(with_point, {3, 1, 0}, 12.0, true, nullptr);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].position, 3);
    EXPECT_EQ(got[1].position, 0);
    EXPECT_EQ(got[0].lot, with_point.name_raw(3));
    for (const ExportParcel& p : got)
        EXPECT_EQ(p.plane.size(), p.corners.size());

    const auto error_of = [&](const Positions& selection) {
        try {
            gather_export_parcels(with_point, selection, 12.0, true, nullptr);
        } catch (const Error& e) {
            return e.message();
        }
        return QString();
    };
    EXPECT_EQ(error_of({1}), QStringLiteral("추출된 꼭지점이 없습니다."));
    EXPECT_EQ(error_of({0, 99}), QStringLiteral("선택 목록이 지번 목록과 맞지 않습니다. 지적도를 다시 로드하세요."));
}

// A map in a geographic system has no plane: the table leaves X and Y empty and names
// the system.
TEST(ExportSave, AGeographicMapGivesNoPlaneCoordinates)
{
    QTemporaryDir dir;
    test::ShapefileSpec set;
    set.prj_epsg = 4326;
    set.fields = {{"JIBUN"}};
    set.rows.push_back({{QStringLiteral("1")}, test::square_wkt(127.0, 37.5, 0.0002)});
    const test::LoadedMap map = test::load_map(test::write_shapefile_set(dir.path(), set));

    const MapPlane plane(map.layer, map.items);
    EXPECT_FALSE(plane.projected());
    EXPECT_EQ(plane.system(), QStringLiteral("EPSG:4326"));
    const Outcome outcome = save_corner_csv(request(map, {0}), plane, dir.filePath("t.csv"));
    ASSERT_EQ(outcome.box->kind, BoxKind::Information) << outcome.box->text.toStdString();
    const QStringList lines = QString::fromUtf8(bytes_of(dir.filePath("t.csv"))).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 6);  // header, four corners, the empty rest after the last line end
    for (const QString& line : lines.mid(1, 4))
        EXPECT_TRUE(line.endsWith(QStringLiteral(",,,EPSG:4326"))) << line.toStdString();
}

// Parcels read in a wrong system land off the globe: every save says so, names its
// file, and leaves an earlier file of that name as it was.
TEST(ExportSave, AFailureNamesTheFileAndKeepsTheEarlierOne)
{
    QTemporaryDir dir;
    test::ShapefileSpec set;
    set.prj_epsg = 4326;  // metres taken for degrees
    set.fields = {{"JIBUN"}};
    set.rows.push_back({{QStringLiteral("1")}, test::square_wkt(200000, 550000, 20)});
    const test::LoadedMap map = test::load_map(test::write_shapefile_set(dir.path(), set));
    const MapPlane plane(map.layer, map.items);

    const struct {
        const char* file;
        const char* format;
        std::function<Outcome(const QString&)> save;
    } saves[] = {
        {"a.kmz", "KMZ", [&](const QString& p) { return save_kml(request(map, {0}), LegalDongTable(), p); }},
        {"a.kml", "KML", [&](const QString& p) { return save_kml(request(map, {0}), LegalDongTable(), p); }},
        {"a.csv", "CSV", [&](const QString& p) { return save_corner_csv(request(map, {0}), plane, p); }},
    };
    for (const auto& s : saves) {
        const QString path = dir.filePath(QString::fromLatin1(s.file));
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("earlier");
        old.close();
        const Outcome outcome = s.save(path);
        ASSERT_TRUE(outcome.box);
        EXPECT_EQ(outcome.box->kind, BoxKind::Error);
        EXPECT_EQ(outcome.box->title, QStringLiteral("저장 실패"));
        EXPECT_EQ(outcome.box->text, QStringLiteral("%1 파일을 저장하지 못했습니다.\n\n- %2\n\n%3")
                                         .arg(QLatin1String(s.format), path, RANGE_MESSAGE));
        EXPECT_EQ(outcome.status, QStringLiteral("%1 저장 실패").arg(QLatin1String(s.format)));
        EXPECT_EQ(bytes_of(path), QByteArray("earlier"));
    }
}

}  // namespace
}  // namespace navrik
