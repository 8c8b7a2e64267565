#pragma once

#include "gpx/gpx_document.h"

#include <QByteArray>

namespace navrik {

// The document as GPX 1.1 in UTF-8, with its XML declaration. Waypoints come before
// tracks, as the schema orders them. Coordinates must be finite (checked by the caller).
QByteArray serialize_gpx(const GpxDocument& document);

}  // namespace navrik
