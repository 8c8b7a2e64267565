/*
 * Passes each given folder to its library as UTF-8.
 */
#include "cadastral/geodata_dirs.h"

#include <cpl_conv.h>
#include <ogr_srs_api.h>

namespace navrik {

void use_geodata_dirs(const std::optional<QString>& gdal_data, const std::optional<QString>& proj_lib)
{
    if (gdal_data)
        CPLSetConfigOption("GDAL_DATA", gdal_data->toUtf8().constData());
    if (proj_lib) {
        // Kept in a variable so that the bytes outlive the pointer in the array, which a null
        // entry ends.
        const QByteArray path = proj_lib->toUtf8();
        const char* const paths[] = {path.constData(), nullptr};
        OSRSetPROJSearchPaths(paths);
    }
}

}  // namespace navrik
