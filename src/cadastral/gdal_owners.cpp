/*
 * Gives GDAL objects back through the library's own release calls, and wraps its error state and
 * driver registration. last_gdal_error reads the record that the QuietGdalErrors constructor
 * clears, so the guard has to be made before the operation whose message is wanted.
 */
#include "cadastral/gdal_owners.h"

#include <cpl_error.h>
#include <gdal.h>
#include <gdal_priv.h>
#include <ogr_spatialref.h>

namespace navrik {

void GdalDatasetCloser::operator()(GDALDataset* ds) const noexcept
{
    GDALClose(GDALDataset::ToHandle(ds));
}

void SpatialRefReleaser::operator()(OGRSpatialReference* srs) const noexcept
{
    // Drops one reference; the object goes only when no other holder is left.
    srs->Release();
}

void CoordTransformDeleter::operator()(OGRCoordinateTransformation* ct) const noexcept
{
    OGRCoordinateTransformation::DestroyCT(ct);
}

QuietGdalErrors::QuietGdalErrors()
{
    CPLPushErrorHandler(CPLQuietErrorHandler);
    CPLErrorReset();
}

QuietGdalErrors::~QuietGdalErrors()
{
    CPLPopErrorHandler();
}

QString last_gdal_error(const QString& fallback)
{
    const char* msg = CPLGetLastErrorMsg();
    if (CPLGetLastErrorType() == CE_None || msg == nullptr || *msg == '\0')
        return fallback;
    return QString::fromUtf8(msg);
}

void ensure_gdal_drivers()
{
    if (GDALGetDriverByName("ESRI Shapefile") == nullptr)
        GDALAllRegister();
}

}  // namespace navrik
