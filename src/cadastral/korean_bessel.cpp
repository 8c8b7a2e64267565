#include "cadastral/korean_bessel.h"

#include "cadastral/datum_shift.h"
#include "cadastral/spatial_ref.h"

#include <cmath>
#include <initializer_list>

#include <ogr_spatialref.h>

namespace navrik {

namespace {

// The old Korean belts put their meridians 10.405" east of the round degree.
constexpr double kOldCorrection = 10.405 / 3600.0;
constexpr int kKorean1985 = 4162;

struct BesselSystem {
    double central_meridian;
    double scale;
    double false_easting;
    double false_northing;
    int epsg;          // 0: EPSG has none
    const char* name;  // of the system made where EPSG has none
};

// Latitude of origin 38° for all.
const BesselSystem kSystems[] = {
    {125.0 + kOldCorrection, 1.0, 200000, 500000, 5173, nullptr},
    {127.0 + kOldCorrection, 1.0, 200000, 500000, 5174, nullptr},
    {127.0 + kOldCorrection, 1.0, 200000, 550000, 5175, nullptr},
    {129.0 + kOldCorrection, 1.0, 200000, 500000, 5176, nullptr},
    {131.0 + kOldCorrection, 1.0, 200000, 500000, 5177, nullptr},
    {127.5, 0.9996, 1000000, 2000000, 5178, nullptr},
    {125.0, 1.0, 200000, 500000, 2098, nullptr},
    {127.0, 1.0, 200000, 500000, 2097, nullptr},
    {129.0, 1.0, 200000, 500000, 2096, nullptr},
    {127.0, 1.0, 200000, 550000, 0, "Korean 1985 / Central Belt Jeju"},
    {131.0, 1.0, 200000, 500000, 0, "Korean 1985 / East Sea Belt"},
    {128.0, 0.9999, 400000, 600000, 0, "Korean 1985 / KATEC"},
};

// .prj files write the corrected meridians with 12 to 17 digits; a millimetre on
// the ground is far below any of their differences and far above their rounding.
bool same(double a, double b, double tolerance)
{
    return std::fabs(a - b) <= tolerance;
}

const BesselSystem* matching_system(const OGRSpatialReference& crs)
{
    if (!crs.IsProjected() || !same(crs.GetSemiMajor(), 6377397.155, 0.001) ||
        !same(crs.GetInvFlattening(), 299.1528128, 1e-6) || !same(crs.GetPrimeMeridian(), 0.0, 1e-12) ||
        !same(crs.GetLinearUnits(), 1.0, 1e-12))
        return nullptr;
    const char* method = crs.GetAttrValue("PROJECTION");
    if (method == nullptr || !EQUAL(method, SRS_PT_TRANSVERSE_MERCATOR))
        return nullptr;
    OGRErr err = OGRERR_NONE;
    const auto parameter = [&](const char* name) {
        OGRErr e = OGRERR_NONE;
        const double value = crs.GetNormProjParm(name, NAN, &e);
        if (e != OGRERR_NONE)
            err = e;
        return value;
    };
    const double latitude = parameter(SRS_PP_LATITUDE_OF_ORIGIN);
    const double meridian = parameter(SRS_PP_CENTRAL_MERIDIAN);
    const double scale = parameter(SRS_PP_SCALE_FACTOR);
    const double easting = parameter(SRS_PP_FALSE_EASTING);
    const double northing = parameter(SRS_PP_FALSE_NORTHING);
    if (err != OGRERR_NONE || !same(latitude, 38.0, 1e-8))
        return nullptr;
    for (const BesselSystem& s : kSystems)
        if (same(meridian, s.central_meridian, 1e-8) && same(scale, s.scale, 1e-10) &&
            same(easting, s.false_easting, 1e-3) && same(northing, s.false_northing, 1e-3))
            return &s;
    return nullptr;
}

SpatialRefPtr made_system(const BesselSystem& s)
{
    SpatialRefPtr geographic = spatial_ref_from_epsg(kKorean1985);
    SpatialRefPtr crs(new OGRSpatialReference());
    crs->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    crs->SetProjCS(s.name);
    crs->CopyGeogCSFrom(geographic.get());
    crs->SetTM(38.0, s.central_meridian, s.scale, s.false_easting, s.false_northing);
    crs->SetLinearUnits(SRS_UL_METER, 1.0);
    return crs;
}

}  // namespace

SpatialRefPtr korean_1985_reading(const OGRSpatialReference& crs)
{
    const BesselSystem* system = matching_system(crs);
    // The search for a datum shift is the costly part: only for a projection that fits.
    if (system == nullptr || knows_datum_shift(crs))
        return nullptr;
    return system->epsg != 0 ? spatial_ref_from_epsg(system->epsg) : made_system(*system);
}

}  // namespace navrik
