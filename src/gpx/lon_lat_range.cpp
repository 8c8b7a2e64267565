/*
 * Tests whether a latitude and longitude are finite and in range, limits included, and throws the
 * user-facing error for callers that refuse them.
 */
#include "gpx/lon_lat_range.h"

#include "common/error.h"

#include <cmath>

namespace navrik {

bool is_lon_lat(double lat, double lon)
{
    return std::isfinite(lat) && std::isfinite(lon) && lat >= -90.0 && lat <= 90.0 &&
           lon >= -180.0 && lon <= 180.0;
}

void throw_out_of_lon_lat_range()
{
    throw Error(QStringLiteral("좌표가 경위도 범위를 벗어났습니다. 입력좌표계를 확인하세요."));
}

}  // namespace navrik
