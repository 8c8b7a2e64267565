#pragma once

// .prj texts on the Bessel ellipsoid that name no datum, as ArcGIS writes them.

namespace navrik::test {

// Korea's central belt: read as Korean 1985 (EPSG:5174).
inline constexpr const char* BESSEL_CENTRAL_PRJ =
    R"(PROJCS["Bessel_TM_Central",GEOGCS["GCS_Bessel_1841",DATUM["D_Bessel_1841",SPHEROID["Bessel_1841",6377397.155,299.1528128]],)"
    R"(PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]],PROJECTION["Transverse_Mercator"],)"
    R"(PARAMETER["False_Easting",200000.0],PARAMETER["False_Northing",500000.0],)"
    R"(PARAMETER["Central_Meridian",127.0028902777778],PARAMETER["Scale_Factor",1.0],)"
    R"(PARAMETER["Latitude_Of_Origin",38.0],UNIT["Meter",1.0]])";

// Korean 1985's central belt with the old three-parameter shift to WGS84 written in:
// read with that shift, a few metres from EPSG's own for Korean 1985.
inline constexpr const char* KOREAN_1985_CENTRAL_TOWGS84_PRJ =
    R"(PROJCS["Korean_1985_Modified_Korea_Central_Belt",GEOGCS["GCS_Korean_Datum_1985",)"
    R"(DATUM["D_Korean_Datum_1985",SPHEROID["Bessel_1841",6377397.155,299.1528128],)"
    R"(TOWGS84[-146.43,507.89,681.46,0,0,0,0]],PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]],)"
    R"(PROJECTION["Transverse_Mercator"],PARAMETER["False_Easting",200000.0],PARAMETER["False_Northing",500000.0],)"
    R"(PARAMETER["Central_Meridian",127.0028902777778],PARAMETER["Scale_Factor",1.0],)"
    R"(PARAMETER["Latitude_Of_Origin",38.0],UNIT["Meter",1.0]])";

// The same ellipsoid under a projection that is none of Korea's: no datum shift is known.
inline constexpr const char* BESSEL_UNKNOWN_PRJ =
    R"(PROJCS["Bessel_TM_Other",GEOGCS["GCS_Bessel_1841",DATUM["D_Bessel_1841",SPHEROID["Bessel_1841",6377397.155,299.1528128]],)"
    R"(PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]],PROJECTION["Transverse_Mercator"],)"
    R"(PARAMETER["False_Easting",200000.0],PARAMETER["False_Northing",500000.0],)"
    R"(PARAMETER["Central_Meridian",127.5],PARAMETER["Scale_Factor",0.9999],)"
    R"(PARAMETER["Latitude_Of_Origin",38.0],UNIT["Meter",1.0]])";

}  // namespace navrik::test
