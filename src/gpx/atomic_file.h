#pragma once

#include <QByteArray>
#include <QString>

namespace navrik {

// Writes `bytes` to `out_path`, replacing a file of that name only once the new one
// is complete: on any failure an earlier file stays as it was and no partial file is
// left. Throws navrik::Error with the file system's own message.
void write_file_atomically(const QString& out_path, const QByteArray& bytes);

}  // namespace navrik
