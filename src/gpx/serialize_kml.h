#pragma once

#include "gpx/kml_document.h"

#include <QByteArray>

namespace navrik {

// The document as KML 2.2 in UTF-8. Coordinates get the digits the GPX files give
// them. Coordinates must be finite (checked by the writer).
QByteArray serialize_kml(const KmlDocument& document);

}  // namespace navrik
