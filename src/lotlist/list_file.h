#pragma once

// Reading a list of lot numbers from a .txt or .csv file, as spreadsheets and
// editors save them on Korean desktops: UTF-8 (with or without byte-order mark)
// or CP949.

#include <QByteArray>
#include <QString>
#include <optional>

namespace navrik {

// The text of the bytes: UTF-8 without its byte-order mark, else CP949; nothing
// when the bytes are valid in neither. Strict: nothing is replaced or guessed.
std::optional<QString> decode_list_bytes(const QByteArray& bytes);

// The text of the file; throws Error with the message to show when the file cannot
// be read or is neither UTF-8 nor CP949.
QString read_list_file(const QString& path);

}  // namespace navrik
