// navrik_make_cadastre run as scripts/run.sh and the benchmark run it: the made-up
// sample district as a ZIP (real legal-dong codes of the district, its land in the
// district's box, a CP949 .dbf, holes and two-part parcels, lot numbers shared by
// villages) read back with GDAL and with the program's own loader, and the options
// it refuses.

#include "cadastral/cadastral_load.h"
#include "cadastral/datum_shift.h"
#include "cadastral/cp949_table.h"
#include "cadastral/korea_extent.h"
#include "cadastral/pnu_districts.h"
#include "cadastral/text_decoding.h"
#include "places/district_extents.h"
#include "places/legal_dong_table.h"
#include "selection/parcel_search.h"

#include <cpl_conv.h>
#include <cpl_vsi.h>
#include <gdal_priv.h>
#include <ogr_geometry.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>

using namespace navrik;

namespace {

const QString kResources = QStringLiteral(NAVRIK_SOURCE_DIR "/resources");
const QString kCodes = kResources + QStringLiteral("/legal-dong-codes.tsv");
const QString kExtents = kResources + QStringLiteral("/sigungu-extents.tsv");
// The archive's name is Korean while its members are ASCII, so the tests also take a non-ASCII
// path through the command line and through GDAL.
const QString kStem = QStringLiteral("예제_가상지적도_가평군");
// The portal names the set inside after the district code, in ASCII.
const QString kMember = QStringLiteral("LSMD_CONT_LDREG_41820");
// The first five digits of a ten-digit legal-dong code; times 100000 it is the code of the
// district itself, 4182000000.
constexpr int kGapyeong = 41820;
constexpr int kCount = 2500;  // three villages, the third half full

struct CommandRun {
    int exit_code = -1;
    QString error_output;
};

// A crash is reported as -1, which no case here expects as an exit code. The standard error comes
// along so that a failing test can show why the tool stopped.
CommandRun make_cadastre(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral(NAVRIK_MAKE_CADASTRE), arguments);
    process.waitForFinished(120000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardError())};
}

// Passes both tables along with the district, so a refusal of these arguments is about the
// district or the count and not about a missing table.
QStringList sample_arguments(const QString& out, qint64 count, const QString& district)
{
    return {out,
            QString::number(count),
            QStringLiteral("--district"),
            district,
            QStringLiteral("--legal-dong-codes"),
            kCodes,
            QStringLiteral("--sigungu-extents"),
            kExtents};
}

// Lets unique_ptr close the dataset at the end of a test, also when an ASSERT returns early. It is
// not called for the null pointer of a failed open.
struct DatasetCloser {
    void operator()(GDALDataset* ds) const { GDALClose(ds); }
};
using DatasetPtr = std::unique_ptr<GDALDataset, DatasetCloser>;

// The set in the archive as GDAL reads it, texts as the bytes of the .dbf.
DatasetPtr open_raw(const QString& shp_path)
{
    // The drivers must be registered before Open can find one for the file. Calling this again in
    // later tests does no harm.
    GDALAllRegister();
    const char* const options[] = {"ENCODING=", nullptr};
    return DatasetPtr(GDALDataset::Open(shp_path.toUtf8().constData(), GDAL_OF_VECTOR, nullptr, options, nullptr));
}

// Makes the archive once for the whole suite, and the tests then read it through entry or zip_.
// They must put nothing into the folder: one of them expects the archive to be alone there, and
// the tests may run in another order.
class SampleDistrict : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir_ = new QTemporaryDir;
        zip_ = dir_->filePath(kStem + QStringLiteral(".zip"));
        const CommandRun run = make_cadastre(sample_arguments(zip_, kCount, QStringLiteral("가평군")));
        ASSERT_EQ(run.exit_code, 0) << run.error_output.toStdString();
    }
    static void TearDownTestSuite()
    {
        // Deleting the QTemporaryDir also removes the folder and the archive, before the program's
        // static objects are destroyed.
        delete dir_;
        dir_ = nullptr;
    }

    // Builds a path into the archive for GDAL: entry(".shp") is /vsizip/, the path of the .zip, a
    // slash and LSMD_CONT_LDREG_41820.shp.
    static QString entry(const char* suffix)
    {
        return QStringLiteral("/vsizip/") + zip_ + u'/' + kMember + QLatin1String(suffix);
    }

    static QTemporaryDir* dir_;
    static QString zip_;
};

QTemporaryDir* SampleDistrict::dir_ = nullptr;
QString SampleDistrict::zip_;

TEST_F(SampleDistrict, ArchiveHoldsTheSetAloneAndNothingIsLeftBeside)
{
    // The list belongs to the caller and ends with a null pointer. It is null itself when the
    // archive cannot be read; the loop then adds nothing and the comparison below fails.
    char** names = VSIReadDir((QStringLiteral("/vsizip/") + zip_).toUtf8().constData());
    std::set<QString> entries;
    for (char** n = names; n && *n; ++n)
        entries.insert(QString::fromUtf8(*n));
    CSLDestroy(names);
    // No .cpg is among them, so the encoding of the texts has to be found without one. A set makes
    // the order of the members irrelevant.
    const std::set<QString> expected = {kMember + ".dbf", kMember + ".prj", kMember + ".shp", kMember + ".shx"};
    EXPECT_EQ(entries, expected);
    // The set was written beside the archive to be zipped: neither it nor a partial
    // archive stays.
    EXPECT_EQ(QDir(dir_->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{kStem + ".zip"});
}

TEST_F(SampleDistrict, TextsAreCp949AsThePortalWritesThem)
{
    const DatasetPtr ds = open_raw(entry(".shp"));
    ASSERT_TRUE(ds);
    OGRLayer* layer = ds->GetLayer(0);
    const int jibun = layer->GetLayerDefn()->GetFieldIndex("JIBUN");
    ASSERT_GE(jibun, 0);
    // An optional 산 with a space, a main number, an optional second number, both without leading
    // zeros, and exactly one land category at the end, as in 산 12-1임.
    const QRegularExpression lot(QStringLiteral("^(산 )?[1-9][0-9]*(-[1-9][0-9]*)?[대전답도임잡구천공학종장창주]$"));
    // The expected bytes come from the program's CP949 table and are compared with the raw field,
    // so the check does not rest on decoding alone.
    const QByteArray san = QByteArray::fromStdString(cp949_bytes_of(U'산')) + ' ';
    int mountain = 0, flat = 0, not_utf8 = 0;
    for (auto& feature : *layer) {
        const QByteArray bytes = feature->GetFieldAsString(jibun);
        const std::optional<QString> text = decode_strict(bytes, TextEncoding::Cp949);
        ASSERT_TRUE(text) << bytes.toHex().constData();
        ASSERT_TRUE(lot.match(*text).hasMatch()) << text->toStdString();
        if (text->startsWith(QStringLiteral("산 "))) {
            EXPECT_TRUE(bytes.startsWith(san)) << bytes.toHex().constData();
            ++mountain;
        } else {
            ++flat;
        }
        // Adds 1 for each text whose bytes are not valid UTF-8.
        not_utf8 += !is_valid_utf8(bytes);
    }
    EXPECT_GT(mountain, 0);
    EXPECT_GT(flat, mountain);
    // Most of CP949's Hangul is no UTF-8: a reader that took it for UTF-8 would refuse it.
    EXPECT_GT(not_utf8, kCount / 2);
}

TEST_F(SampleDistrict, PnusNameVillagesOfTheDistrictAndAgreeWithTheLotNumbers)
{
    const CadastralLayer layer = _read_gdf_with_encoding(entry(".shp"), QStringLiteral("auto"));
    ASSERT_EQ(layer.row_count(), kCount);
    const QStringList columns = layer.attribute_columns();
    for (const char* name : {"PNU", "JIBUN", "BCHK", "SGG_OID", "COL_ADM_SE"})
        EXPECT_TRUE(columns.contains(QLatin1String(name))) << name;
    const qsizetype pnu_col = columns.indexOf("PNU"), jibun_col = columns.indexOf("JIBUN"),
                    adm_col = columns.indexOf("COL_ADM_SE");

    const LegalDongTable dongs = LegalDongTable::from_file(kCodes);
    // The table must hold the district's own code, since the result is used unchecked. The added
    // space makes the prefix end with the whole district name.
    const QString district = *dongs.name(std::uint64_t(kGapyeong) * 100000) + u' ';
    // Captures the 산 mark, the main number and the second number, and leaves the land category
    // outside the groups.
    const QRegularExpression lot(QStringLiteral("^(산 )?([0-9]+)(?:-([0-9]+))?\\D+$"));
    std::set<QString> pnus;
    std::map<QString, std::set<QString>> villages_of_lot;  // "산 12-1" -> legal-dong codes
    for (qsizetype r = 0; r < layer.row_count(); ++r) {
        const QString pnu = layer.value_text(r, pnu_col).value_or(QString());
        const QString jibun = layer.value_text(r, jibun_col).value_or(QString());
        // The 19 digits are ten for the village, one for the kind of land, four for the main
        // number and four for the second. 산 12-1임 in village 4182025021 is 4182025021200120001,
        // and the checks below take it apart in that order.
        ASSERT_EQ(pnu.size(), 19) << pnu.toStdString();
        // A real village of 가평군 that the table names (the preview's address).
        const std::optional<QString> village = dongs.name(pnu.left(10).toULongLong());
        ASSERT_TRUE(village && village->startsWith(district)) << pnu.toStdString();
        EXPECT_EQ(layer.value_text(r, adm_col), QString::number(kGapyeong));
        const QRegularExpressionMatch m = lot.match(jibun);
        ASSERT_TRUE(m.hasMatch()) << jibun.toStdString();
        EXPECT_EQ(pnu.mid(10, 1), m.captured(1).isEmpty() ? "1" : "2") << jibun.toStdString();
        EXPECT_EQ(pnu.mid(11, 4).toInt(), m.captured(2).toInt()) << jibun.toStdString();
        // A lot without a second number has an empty capture, which toInt turns into 0, just as it
        // does the digits 0000.
        EXPECT_EQ(pnu.mid(15, 4).toInt(), m.captured(3).toInt()) << jibun.toStdString();
        EXPECT_TRUE(pnus.insert(pnu).second) << "twice: " << pnu.toStdString();
        // Cuts off the land category, which may differ between villages for the same number. 산
        // 12-1임 is cut at the end of its second number to 산 12-1; 45대 has none, its capturedEnd(3)
        // is -1, and the cut falls after 45.
        villages_of_lot[jibun.left(m.capturedEnd(3) > 0 ? m.capturedEnd(3) : m.capturedEnd(2))].insert(pnu.left(10));
    }
    // Counts lot numbers by how many villages share them. A count that does not occur is created
    // as 0 by operator[] and fails the checks below.
    std::map<std::size_t, int> lots_by_villages;
    std::set<QString> villages;
    for (const auto& [lot_no, codes] : villages_of_lot) {
        lots_by_villages[codes.size()]++;
        villages.insert(codes.begin(), codes.end());
    }
    EXPECT_EQ(villages.size(), 3u);
    // A bare lot number finds parcels in two villages, or in all three.
    EXPECT_GT(lots_by_villages[2], 0);
    EXPECT_GT(lots_by_villages[3], 0);
    // Repeats the check through the program's own search. It needs 220-1 to exist in all three
    // villages, also in the half-full third, so a smaller kCount or another numbering can break
    // it.
    const FeatureItems items = _build_items_from_gdf(layer, QStringLiteral("JIBUN"));
    const SearchResult found = search_parcels(items, QStringLiteral("220-1"));
    std::set<QString> found_in;
    for (const qsizetype p : found.positions)
        found_in.insert(items.attribute_text(p, pnu_col).value_or(QString()).left(10));
    EXPECT_EQ(found_in.size(), 3u) << found.status.toStdString();
}

TEST_F(SampleDistrict, LoadsInTheProgramWithoutAWordAboutItsPlace)
{
    // Goes from the precheck to the layer, its name column and the items. The precheck must ask
    // for a plain read, as the path it returns is what gets read next.
    const LoadPrecheck check = precheck_shapefile_set(zip_, QStringLiteral("AUTO"));
    ASSERT_EQ(check.next, LoadPrecheck::Next::Read);
    CadastralLayer layer = _read_gdf_with_encoding(check.shp_path, QStringLiteral("auto"));
    EXPECT_FALSE(_restore_crs(layer, QStringLiteral("AUTO")));
    EXPECT_EQ(choose_name_column(layer.attribute_columns(), {}), QStringLiteral("JIBUN"));
    const FeatureItems items = _build_items_from_gdf(layer, QStringLiteral("JIBUN"));
    EXPECT_EQ(items.size(), std::size_t(kCount));
    // The three checks of the layer's place must find nothing. The last one compares with the same
    // extents table that the tool was given to make the sample.
    EXPECT_EQ(korea_extent_warning(layer), std::nullopt);
    EXPECT_EQ(datum_shift_warning(layer), std::nullopt);
    EXPECT_FALSE(find_pnu_mismatch(layer, DistrictExtents::from_file(kExtents)).has_value());
}

TEST_F(SampleDistrict, EveryParcelLiesInTheDistrictsBox)
{
    const DatasetPtr ds = open_raw(entry(".shp"));
    ASSERT_TRUE(ds);
    OGRLayer* layer = ds->GetLayer(0);
    OGRSpatialReference wgs84;
    wgs84.importFromEPSG(4326);
    // EPSG:4326 puts latitude first. This order makes X the longitude, as the comparison with
    // min_lon and max_lon needs.
    wgs84.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    // The std::string makes this a comparison of characters; two C strings would be compared by
    // address.
    ASSERT_EQ(layer->GetSpatialRef()->GetAuthorityCode(nullptr), std::string("5186"));
    const std::unique_ptr<OGRCoordinateTransformation> to_wgs84(
        OGRCreateCoordinateTransformation(layer->GetSpatialRef(), &wgs84));
    ASSERT_TRUE(to_wgs84);
    OGREnvelope extent;
    for (auto& feature : *layer) {
        // transform changes a geometry in place, and this one belongs to the feature, so a copy is
        // transformed.
        std::unique_ptr<OGRGeometry> g(feature->GetGeometryRef()->clone());
        ASSERT_EQ(g->transform(to_wgs84.get()), OGRERR_NONE);
        OGREnvelope e;
        g->getEnvelope(&e);
        // One merged envelope is enough: if its four extremes lie within the box, so does each
        // parcel.
        extent.Merge(e);
    }
    const DistrictExtents extents = DistrictExtents::from_file(kExtents);
    const DistrictBox* box = extents.box(kGapyeong);
    ASSERT_TRUE(box);
    EXPECT_GE(extent.MinX, box->min_lon);
    EXPECT_LE(extent.MaxX, box->max_lon);
    EXPECT_GE(extent.MinY, box->min_lat);
    EXPECT_LE(extent.MaxY, box->max_lat);
}

TEST_F(SampleDistrict, HasHolesAndTwoPartParcelsAllValid)
{
    const DatasetPtr ds = open_raw(entry(".shp"));
    ASSERT_TRUE(ds);
    int holes = 0, two_parts = 0;
    for (auto& feature : *ds->GetLayer(0)) {
        const OGRGeometry* g = feature->GetGeometryRef();
        ASSERT_TRUE(g);
        EXPECT_TRUE(g->IsValid()) << feature->GetFID();
        // Flattening drops a Z or M from the type, so a multipolygon with heights would be
        // recognised too.
        if (wkbFlatten(g->getGeometryType()) == wkbMultiPolygon) {
            EXPECT_EQ(g->toMultiPolygon()->getNumGeometries(), 2) << feature->GetFID();
            ++two_parts;
        } else if (g->toPolygon()->getNumInteriorRings() > 0) {
            // Counts parcels with a hole, not holes, and leaves out two-part parcels that have
            // one.
            ++holes;
        }
    }
    EXPECT_GT(holes, 0);
    EXPECT_GT(two_parts, 0);
}

TEST(MakeCadastre, RefusesWhatItCannotMakeAndLeavesNoFile)
{
    QTemporaryDir dir;
    const QString zip = dir.filePath(QStringLiteral("x.zip"));
    // Code 2 stands for a command line that is wrong in itself, 1 for a district or count that the
    // tables do not allow. The name 중구 fits several districts, and the message must list them with
    // their codes so that the caller can choose one.
    const struct {
        const char* what;
        QStringList arguments;
        int exit_code;
        const char* says;
    } cases[] = {
        {"a district without its tables", {zip, "10", "--district", "가평군"}, 2, "--district needs"},
        {"an unknown district", sample_arguments(zip, 10, QStringLiteral("없는군")), 1, "no district"},
        {"a name of several districts", sample_arguments(zip, 10, QStringLiteral("중구")), 1, "11140 서울특별시 중구"},
        {"more parcels than the district has villages", sample_arguments(zip, 10000000, QStringLiteral("41820")), 1,
         "villages"},
        {"another suffix", {dir.filePath("x.gpkg"), "10"}, 2, "must end in .shp or .zip"},
    };
    for (const auto& c : cases) {
        const CommandRun run = make_cadastre(c.arguments);
        EXPECT_EQ(run.exit_code, c.exit_code) << c.what;
        EXPECT_TRUE(run.error_output.contains(QString::fromUtf8(c.says))) << c.what << ": " << run.error_output.toStdString();
        // The cases share one folder, so a file left by one also fails those after it; the first
        // one reported is the cause.
        EXPECT_TRUE(QDir(dir.path()).isEmpty()) << c.what;
    }
}

TEST(MakeCadastre, TheBenchmarksMapIsAPlainSetWithoutCodePageMark)
{
    QTemporaryDir dir;
    const QString shp = dir.filePath(QStringLiteral("cadastre_50.shp"));
    // Without --district no tables are needed. The path and the count come first, and --seed
    // follows.
    const CommandRun run = make_cadastre({shp, QStringLiteral("50"), QStringLiteral("--seed"), QStringLiteral("1")});
    ASSERT_EQ(run.exit_code, 0) << run.error_output.toStdString();
    QStringList files = QDir(dir.path()).entryList(QDir::Files);
    files.sort();
    EXPECT_EQ(files, QStringList({"cadastre_50.dbf", "cadastre_50.prj", "cadastre_50.shp", "cadastre_50.shx"}));
    // With no .cpg in the set, the encoding is named here instead of being left to detection.
    const CadastralLayer layer = _read_gdf_with_encoding(shp, QStringLiteral("cp949"));
    EXPECT_EQ(layer.row_count(), 50);
}

}  // namespace
