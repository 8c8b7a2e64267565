// A load spread over several threads must give exactly what a load on one thread
// gives: the same rows in the same order, every value and geometry, the same
// parcels, bounds and failures.

#include "cadastral/cadastral_layer_impl.h"
#include "cadastral/cadastral_load.h"
#include "cadastral/load_threads.h"
#include "cadastral/shapefile_archive.h"
#include "common/error.h"
#include "support/shapefile_fixture.h"
#include "support/zip_fixture.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

using namespace navrik;
using namespace navrik::test;

namespace {

// Rows enough for three blocks of the stores, the last one partly filled.
constexpr int kRows = 2 * 16384 + 3001;

// Sets the load's thread count for one scope.
class LoadThreads {
public:
    explicit LoadThreads(int threads) { set_load_threads(threads); }
    ~LoadThreads() { set_load_threads(0); }
    LoadThreads(const LoadThreads&) = delete;
    LoadThreads& operator=(const LoadThreads&) = delete;
};

QString hole_wkt(double x, double y)
{
    return QStringLiteral("POLYGON ((%1 %2,%1 %4,%3 %4,%3 %2,%1 %2),(%5 %6,%7 %6,%7 %8,%5 %8,%5 %6))")
        .arg(x, 0, 'f', 3)
        .arg(y, 0, 'f', 3)
        .arg(x + 20, 0, 'f', 3)
        .arg(y + 20, 0, 'f', 3)
        .arg(x + 5, 0, 'f', 3)
        .arg(y + 5, 0, 'f', 3)
        .arg(x + 8, 0, 'f', 3)
        .arg(y + 8, 0, 'f', 3);
}

QString two_part_wkt(double x, double y)
{
    return QStringLiteral("MULTIPOLYGON (((%1 %2,%1 %4,%3 %4,%3 %2,%1 %2)),((%5 %2,%5 %4,%6 %4,%6 %2,%5 %2)))")
        .arg(x, 0, 'f', 3)
        .arg(y, 0, 'f', 3)
        .arg(x + 6, 0, 'f', 3)
        .arg(y + 6, 0, 'f', 3)
        .arg(x + 10, 0, 'f', 3)
        .arg(x + 14, 0, 'f', 3);
}

// A continuous cadastre in EPSG:5186 with CP949 texts and no .cpg, with every kind
// of row a real map has: holes, two-part parcels, rows without a shape or with an
// empty one, blank and absent lot numbers, absent numbers and dates.
ShapefileSpec mixed_map(int rows)
{
    ShapefileSpec setup;
    setup.text_encoding = TextEncoding::Cp949;
    setup.fields = {{QStringLiteral("PNU"), FieldKind::Integer64},
                    {QStringLiteral("JIBUN")},
                    {QStringLiteral("AREA"), FieldKind::Real, 19, 3},
                    {QStringLiteral("BASE_DATE"), FieldKind::Date}};
    for (int i = 0; i < rows; ++i) {
        const double x = 200000 + (i % 300) * 25.0;
        const double y = 540000 + (i / 300) * 25.0;
        std::optional<QString> wkt = square_wkt(x, y, 18 + (i % 7));
        if (i % 11 == 0)
            wkt = hole_wkt(x, y);
        else if (i % 13 == 0)
            wkt = two_part_wkt(x, y);
        else if (i % 17 == 0)
            wkt = std::nullopt;
        else if (i % 19 == 0)
            wkt = QStringLiteral("POLYGON EMPTY");
        FieldValue jibun = QStringLiteral("%1-%2%3").arg(i / 10).arg(i % 10).arg(i % 3 == 0 ? QStringLiteral("대") : QStringLiteral("전"));
        if (i % 23 == 0)
            jibun = QStringLiteral("  ");
        else if (i % 29 == 0)
            jibun = std::monostate{};
        const FieldValue pnu = i % 31 == 0 ? FieldValue{} : FieldValue{qint64(4113510300100000000) + i};
        const FieldValue area = i % 37 == 0 ? FieldValue{} : FieldValue{400.125 + i * 0.5};
        const FieldValue date = i % 41 == 0 ? FieldValue{} : FieldValue{QDate(2024, 1 + i % 12, 1 + i % 28)};
        setup.rows.push_back({{pnu, jibun, area, date}, wkt});
    }
    return setup;
}

// Marks records of a .dbf as deleted, as a program that deletes without packing
// leaves them: GDAL then skips them.
void mark_deleted(const QString& dbf_path, const std::vector<int>& records)
{
    QFile f(dbf_path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    const auto u16 = [&](int at) { return int(quint8(bytes[at])) | int(quint8(bytes[at + 1])) << 8; };
    const int header = u16(8);
    const int record = u16(10);
    for (int r : records)
        bytes[header + r * record] = '*';
    ASSERT_TRUE(f.seek(0));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

struct Loaded {
    CadastralLayer layer;
    std::vector<QByteArray> source;  // every row's geometry before the build converts it
    FeatureItems items;
    std::vector<int> progress;
};

Loaded load_with(int threads, const QString& path, const QString& encoding)
{
    LoadThreads scope(threads);
    Loaded out{_read_gdf_with_encoding(path, encoding), {}, {}, {}};
    _restore_crs(out.layer, QStringLiteral("AUTO"));
    for (qsizetype r = 0; r < out.layer.row_count(); ++r)
        out.source.push_back(out.layer.geometry_wkb(r));
    out.items = _build_items_from_gdf(out.layer, QStringLiteral("JIBUN"),
                                      [&out](int percent) { out.progress.push_back(percent); });
    return out;
}

void expect_same_extent(const Extent& got, const Extent& want)
{
    EXPECT_EQ(got.empty, want.empty);
    EXPECT_EQ(got.min_x, want.min_x);
    EXPECT_EQ(got.min_y, want.min_y);
    EXPECT_EQ(got.max_x, want.max_x);
    EXPECT_EQ(got.max_y, want.max_y);
}

void expect_same_load(const Loaded& got, const Loaded& want)
{
    ASSERT_EQ(got.layer.row_count(), want.layer.row_count());
    EXPECT_EQ(got.layer.attribute_columns(), want.layer.attribute_columns());
    EXPECT_EQ(got.layer.geometry_column(), want.layer.geometry_column());
    EXPECT_EQ(got.layer.crs_text(), want.layer.crs_text());
    const qsizetype columns = want.layer.attribute_columns().size();
    for (qsizetype r = 0; r < want.layer.row_count(); ++r) {
        ASSERT_EQ(got.source[std::size_t(r)], want.source[std::size_t(r)]) << "row " << r;
        for (qsizetype c = 0; c < columns; ++c)
            ASSERT_EQ(got.layer.value_text(r, c), want.layer.value_text(r, c)) << "row " << r << " column " << c;
    }

    ASSERT_EQ(got.items.size(), want.items.size());
    for (qsizetype i = 0; i < qsizetype(want.items.size()); ++i) {
        const FeatureItem a = got.items[i];
        const FeatureItem b = want.items[i];
        ASSERT_EQ(a.name_raw, b.name_raw) << "parcel " << i;
        ASSERT_EQ(a.name_norm, b.name_norm) << "parcel " << i;
        ASSERT_EQ(a.geom_wgs84, b.geom_wgs84) << "parcel " << i;
        for (qsizetype c = 0; c < columns; ++c)
            ASSERT_EQ(got.items.attribute_text(i, c), want.items.attribute_text(i, c)) << "parcel " << i;
    }
    EXPECT_EQ(got.items.find(QStringLiteral("7대")), want.items.find(QStringLiteral("7대")));
    expect_same_extent(got.layer.impl().geometries->source_extent, want.layer.impl().geometries->source_extent);
    expect_same_extent(got.layer.impl().geometries->wgs84_extent, want.layer.impl().geometries->wgs84_extent);

    ASSERT_FALSE(got.progress.empty());
    EXPECT_TRUE(std::is_sorted(got.progress.begin(), got.progress.end()));
    EXPECT_EQ(got.progress.back(), 100);
}

QString error_of(const std::function<void()>& step)
{
    try {
        step();
    } catch (const Error& e) {
        return e.message();
    }
    return QStringLiteral("<no failure>");
}

class ParallelLoad : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir_ = new QTemporaryDir;
        shp_ = new QString(write_shapefile_set(dir_->path(), mixed_map(kRows)));
    }
    static void TearDownTestSuite()
    {
        delete shp_;
        delete dir_;
    }

    static QTemporaryDir* dir_;
    static QString* shp_;
};

QTemporaryDir* ParallelLoad::dir_ = nullptr;
QString* ParallelLoad::shp_ = nullptr;

TEST_F(ParallelLoad, EqualsAOneThreadLoadRecordForRecord)
{
    // The set as it is, the same set inside an archive, and the set with records
    // deleted in the .dbf (GDAL skips them, so rows no longer match records).
    const QString zip = dir_->filePath(QStringLiteral("map.zip"));
    write_zip(zip, shapefile_set_entries(*shp_, QStringLiteral("지적도/")), ZipNames::Utf8Flag);
    QTemporaryDir deleted_dir;
    ShapefileSpec with_deleted = mixed_map(kRows);
    const QString deleted = write_shapefile_set(deleted_dir.path(), with_deleted);
    mark_deleted(deleted_dir.filePath(QStringLiteral("parcels.dbf")), {0, 7, 16383, 16384, 20000, kRows - 1});

    struct Case {
        const char* name;
        QString path;
        const char* encoding;
        qsizetype rows;
        int threads;  // more threads than blocks, too
    };
    const Case cases[] = {
        {"set on disk, encoding auto", *shp_, "auto", kRows, 2},
        {"set on disk, CP949", *shp_, "cp949", kRows, 5},
        {"set in a .zip", archive_member_path(zip, QStringLiteral("지적도/parcels.shp")), "auto", kRows, 3},
        {"records deleted", deleted, "auto", kRows - 6, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Loaded one = load_with(1, c.path, QLatin1String(c.encoding));
        EXPECT_EQ(one.layer.row_count(), c.rows);
        EXPECT_EQ(one.layer.crs_text(), QStringLiteral("EPSG:5186"));
        expect_same_load(load_with(c.threads, c.path, QLatin1String(c.encoding)), one);
    }
    // The archive's set, read from its copy in memory, is the set on disk.
    expect_same_load(load_with(2, cases[2].path, QStringLiteral("auto")), load_with(1, *shp_, QStringLiteral("auto")));
}

// Whichever thread meets its fault first, the failure reported is that of the
// first row at fault, as a load on one thread reports it.
TEST_F(ParallelLoad, NamesTheFirstRowAtFault)
{
    QTemporaryDir dir;
    ShapefileSpec bad_texts = mixed_map(kRows);
    bad_texts.base_name = QStringLiteral("bad_texts");
    ShapefileSpec bad_points = mixed_map(kRows);
    bad_points.base_name = QStringLiteral("bad_points");
    // A late block is small and quick, so its thread tends to get there first.
    for (const int row : {kRows - 2, 20000}) {
        bad_texts.rows[std::size_t(row)].values[1] = RawText{QByteArray("\xff\xfe")};
        bad_points.rows[std::size_t(row)].wkt = square_wkt(1e20, 540000, 10);
    }
    const QString texts = write_shapefile_set(dir.path(), bad_texts);
    const QString points = write_shapefile_set(dir.path(), bad_points);

    const QString text_failure = QStringLiteral("20001행 'JIBUN' 컬럼의 텍스트를 CP949로 읽을 수 없습니다.");
    const QString point_failure = QStringLiteral("WGS84 변환 실패: 20001행의 좌표를 변환할 수 없습니다.");
    for (const int threads : {1, 2, 5}) {
        SCOPED_TRACE(threads);
        LoadThreads scope(threads);
        EXPECT_EQ(error_of([&] { _read_gdf_with_encoding(texts, QStringLiteral("cp949")); }), text_failure);
        EXPECT_EQ(error_of([&] {
                      CadastralLayer layer = _read_gdf_with_encoding(points, QStringLiteral("auto"));
                      _restore_crs(layer, QStringLiteral("AUTO"));
                      _build_items_from_gdf(layer, QStringLiteral("JIBUN"));
                  }),
                  point_failure);
    }
}

TEST(LoadThreads, OnePerCoreUnlessChosen)
{
    set_load_threads(0);
    const int per_core = load_threads();
    EXPECT_GE(per_core, 1);
    set_load_threads(3);
    EXPECT_EQ(load_threads(), 3);
    set_load_threads(-2);
    EXPECT_EQ(load_threads(), per_core);
}

TEST(LoadThreads, RunsEveryIndexOnce)
{
    for (const int count : {1, 2, 7}) {
        std::vector<int> runs(std::size_t(count), 0);
        run_on_threads(count, [&runs](int i) { ++runs[std::size_t(i)]; });
        EXPECT_EQ(runs, std::vector<int>(std::size_t(count), 1)) << count;
    }
}

}  // namespace
