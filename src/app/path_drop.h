#pragma once

// Maps dragged in from the file manager. A file manager offers a dragged file as a
// URL (file:///…/map.shp) and as text of that URL; a line edit would insert the text,
// leaving a path that no load can read. The window and the path entry take such a
// drop as the file's own path instead.

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QMimeData;
class QWidget;

namespace navrik {

// The local path, in the system's own spelling, of the first dragged file that is a
// map (.shp or .zip); a set dragged as a whole (.shp, .shx, .dbf, …) gives its .shp.
// Nothing for text, remote URLs or other files.
std::optional<QString> dropped_map_path(const QMimeData& data);

// Makes `widget` take drops of a map file, calling `on_path` with its path; every
// other drop goes to the widget as before.
void accept_map_path_drops(QWidget* widget, std::function<void(const QString&)> on_path);

// The same for a work order's list file: the first dragged .txt, .csv, .tsv, .xlsx,
// .xls or .ods.
std::optional<QString> dropped_list_path(const QMimeData& data);
void accept_list_path_drops(QWidget* widget, std::function<void(const QString&)> on_path);

}  // namespace navrik
