#pragma once

#include "gpx/gpx_document.h"

#include <QString>

namespace navrik {

// Writes the document to `out_path`, replacing a file of that name only once the new
// one is complete: on any failure an earlier file stays as it was and no partial file
// is left. Throws navrik::Error: with the coordinate message (before anything is
// opened) when a point is not a finite longitude/latitude, or with the file system's
// own message when the file cannot be written.
void write_gpx_file(const QString& out_path, const GpxDocument& document);

}  // namespace navrik
