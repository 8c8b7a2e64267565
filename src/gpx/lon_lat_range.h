#pragma once

namespace navrik {

// A coordinate a GPX file may carry: finite, latitude within -90..90 and
// longitude within -180..180 (NaN fails).
bool is_lon_lat(double lat, double lon);

// Throws the error that tells the user the coordinates are off (the usual cause
// is a wrong input coordinate system).
[[noreturn]] void throw_out_of_lon_lat_range();

}  // namespace navrik
