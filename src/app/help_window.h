#pragma once

#include <QString>

class QWidget;

namespace navrik {

// A new, non-modal help window owned by `owner` (closed with it), showing the path
// of the file read and its text, read-only. It deletes itself when closed.
QWidget* open_help_window(QWidget* owner, const QString& path, const QString& text);

}  // namespace navrik
