#pragma once

#include "gpx/kml_document.h"

#include <QString>

namespace navrik {

// Write the document as plain KML or zipped as KMZ, each atomically like the GPX
// files. Throw navrik::Error: the coordinate message (before anything is opened) when
// a point is not a finite longitude/latitude, or the file system's own message.
void write_kml_file(const QString& out_path, const KmlDocument& document);
void write_kmz_file(const QString& out_path, const KmlDocument& document);

}  // namespace navrik
