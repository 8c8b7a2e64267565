#pragma once

// A parcel's area and perimeter on the ground, from its WGS84 coordinates.

#include "preview/parcel_shape.h"

#include <QString>

namespace navrik {

struct ParcelMeasures {
    double area_m2 = 0;       // polygon parts, holes taken out
    double perimeter_m = 0;   // every ring, holes included, and every line part
    bool has_area = false;    // the parcel has a polygon part
};

// Geodesic on the WGS 84 ellipsoid, so as exact as the coordinates: no projection's
// scale error. Coordinates off the globe give NaN figures.
ParcelMeasures measure_parcel(const ParcelShape& shape);

// "면적 {area} m² · 둘레 {perimeter} m" (a parcel of lines only: "길이 {length} m"),
// to a tenth of a metre with grouped digits.
QString measures_text(const ParcelMeasures& measures);

}  // namespace navrik
