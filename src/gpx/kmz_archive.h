#pragma once

#include <QByteArray>

namespace navrik {

// A KMZ archive holding `kml` as "doc.kml" at its root, deflated. Throws
// navrik::Error when the archive cannot be made.
QByteArray kmz_bytes(const QByteArray& kml);

}  // namespace navrik
