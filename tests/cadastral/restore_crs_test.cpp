/*
 * Tests _restore_crs, which settles the coordinate system of a layer that has just been read. With
 * AUTO it keeps what the .prj gave, or assumes EPSG:5179 and returns a notice; with a code it
 * replaces whatever is there; with an invalid key it throws. The fixture's read writes a one-row
 * set, with the .prj a test asks for, and loads it, so the layer arrives as it would in a real
 * load. The tests then compare crs_text, the returned notice and the geometry bytes.
 */
#include "cadastral/cadastral_load.h"
#include "common/error.h"
#include "support/shapefile_fixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace navrik;
using namespace navrik::test;

namespace {

const QByteArray kTmEquivalentTo5186 =
    R"(PROJCS["Survey_Office_TM",GEOGCS["GCS_Korea_2000",DATUM["D_Korea_2000",SPHEROID["GRS_1980",6378137.0,298.257222101]],PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]],PROJECTION["Transverse_Mercator"],PARAMETER["False_Easting",200000.0],PARAMETER["False_Northing",600000.0],PARAMETER["Central_Meridian",127.0],PARAMETER["Scale_Factor",1.0],PARAMETER["Latitude_Of_Origin",38.0],UNIT["Meter",1.0]])";
// The same projection and datum, but with a false easting of 123456 and a central meridian of
// 127.3, so no registered code fits and the name is all there is to show.
const QByteArray kCustomTm =
    R"(PROJCS["Local_Grid_7",GEOGCS["GCS_Korea_2000",DATUM["D_Korea_2000",SPHEROID["GRS_1980",6378137.0,298.257222101]],PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]],PROJECTION["Transverse_Mercator"],PARAMETER["False_Easting",123456.0],PARAMETER["False_Northing",600000.0],PARAMETER["Central_Meridian",127.3],PARAMETER["Scale_Factor",1.0],PARAMETER["Latitude_Of_Origin",38.0],UNIT["Meter",1.0]])";

class RestoreCrs : public ::testing::Test {
protected:
    // The .prj comes either from an EPSG code or from raw bytes, which allow a custom or broken
    // text.
    CadastralLayer read(std::optional<int> prj_epsg, std::optional<QByteArray> prj_bytes = std::nullopt)
    {
        ShapefileSpec setup;
        // The counter gives set1, set2 and so on, so a .prj left by an earlier call cannot attach
        // itself to a later set.
        setup.base_name = QStringLiteral("set%1").arg(++count_);
        setup.fields = {{QStringLiteral("JIBUN")}};
        setup.rows = {{{QStringLiteral("1")}, square_wkt(200000, 550000, 10)}};
        setup.prj_epsg = prj_epsg;
        setup.prj_bytes = std::move(prj_bytes);
        return _read_gdf_with_encoding(write_shapefile_set(dir_.path(), setup), QStringLiteral("auto"));
    }

    QTemporaryDir dir_;
    int count_ = 0;
};

TEST_F(RestoreCrs, AutoKeepsThePrjCrsAndNamesIt)
{
    const struct {
        std::optional<int> epsg;
        std::optional<QByteArray> bytes;
        const char* text;
    } cases[] = {
        {5186, std::nullopt, "EPSG:5186"},   // ESRI WKT as GIS programs write it
        {5179, std::nullopt, "EPSG:5179"},
        {32652, std::nullopt, "EPSG:32652"},
        {std::nullopt, kTmEquivalentTo5186, "EPSG:5186"},  // same definition, other name
        {std::nullopt, kCustomTm, "Local_Grid_7"},          // nothing registered matches
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CadastralLayer layer = read(c.epsg, c.bytes);
        ASSERT_TRUE(layer.has_crs());
        // No returned text means there is nothing to tell the user.
        EXPECT_EQ(_restore_crs(layer, QStringLiteral("AUTO")), std::nullopt);
        EXPECT_EQ(layer.crs_text(), QLatin1String(c.text));
    }
}

TEST_F(RestoreCrs, AutoAssumes5179WhenThePrjGivesNoCrs)
{
    // The .prj exists but cannot be parsed, which must end like having no coordinate system rather
    // than as a failed read.
    CadastralLayer layer = read(std::nullopt, QByteArray("this is not a coordinate system"));
    EXPECT_FALSE(layer.has_crs());
    EXPECT_EQ(layer.crs_text(), QString());
    EXPECT_EQ(_restore_crs(layer, QStringLiteral("AUTO")),
              QStringLiteral("CRS 없음: EPSG:5179로 가정(필요시 변경)"));
    EXPECT_EQ(layer.crs_text(), QStringLiteral("EPSG:5179"));
}

TEST_F(RestoreCrs, ACodeReplacesAnyCrsWithoutMovingCoordinates)
{
    // Covers a layer without a system and layers with another one. 4326 is in degrees while the
    // square's coordinates are in metres, so a conversion would change the bytes.
    const struct {
        std::optional<int> prj;
        const char* key;
    } cases[] = {{std::nullopt, "5186"}, {5186, "5179"}, {5179, "4326"}, {std::nullopt, "32652"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        CadastralLayer layer = read(c.prj);
        const QByteArray before = layer.geometry_wkb(0);
        EXPECT_EQ(_restore_crs(layer, QLatin1String(c.key)), std::nullopt);
        EXPECT_EQ(layer.crs_text(), QStringLiteral("EPSG:") + QLatin1String(c.key));
        EXPECT_EQ(layer.geometry_wkb(0), before);
    }
}

TEST_F(RestoreCrs, AKeyThatIsNoKnownCodeFails)
{
    CadastralLayer layer = read(5186);
    // An empty key, letters, a blank inside the number, and a number with no registered system.
    // All four use the same layer, so a change made by one failure would show.
    for (const char* key : {"", "abc", "51 86", "999999"}) {
        SCOPED_TRACE(key);
        try {
            _restore_crs(layer, QLatin1String(key));
            // This records a failure without throwing, so the handler below does not swallow it.
            ADD_FAILURE() << "no failure";
        } catch (const Error& e) {
            EXPECT_FALSE(e.message().isEmpty());
        }
        EXPECT_EQ(layer.crs_text(), QStringLiteral("EPSG:5186"));  // a failure changes nothing
    }
}

}  // namespace
