#pragma once

// Owners of GDAL/OGR objects, so that every handle is released on every path.
// Only forward declarations here; the GDAL headers stay in the .cpp files.

#include <QString>
#include <memory>

class GDALDataset;
class OGRSpatialReference;
class OGRCoordinateTransformation;

namespace navrik {

struct GdalDatasetCloser {
    void operator()(GDALDataset* ds) const noexcept;
};
using GdalDatasetPtr = std::unique_ptr<GDALDataset, GdalDatasetCloser>;

struct SpatialRefReleaser {
    void operator()(OGRSpatialReference* srs) const noexcept;
};
using SpatialRefPtr = std::unique_ptr<OGRSpatialReference, SpatialRefReleaser>;

struct CoordTransformDeleter {
    void operator()(OGRCoordinateTransformation* ct) const noexcept;
};
using CoordTransformPtr = std::unique_ptr<OGRCoordinateTransformation, CoordTransformDeleter>;

// While alive, GDAL errors raised on this thread are recorded but not printed:
// the program shows them itself. Also clears the last error on entry, so that a
// message read afterwards belongs to this operation.
class QuietGdalErrors {
public:
    QuietGdalErrors();
    ~QuietGdalErrors();
    QuietGdalErrors(const QuietGdalErrors&) = delete;
    QuietGdalErrors& operator=(const QuietGdalErrors&) = delete;
};

// GDAL's last error message on this thread, or `fallback` when it recorded none.
QString last_gdal_error(const QString& fallback);

// Registers GDAL's drivers once per process (GDAL ignores repeated calls).
void ensure_gdal_drivers();

}  // namespace navrik
