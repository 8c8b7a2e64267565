#pragma once

// Qt's own texts (the buttons of a box, the entries' context menus, Qt's file dialog)
// in Korean, as in every other program on a Korean PC. The program's own texts are
// written in Korean and pass through no translation.

#include <QString>
#include <QStringList>

class QTranslator;

namespace navrik {

// Where qtbase_ko.qm is looked for, in order: the "translations" folder beside the
// program (the Windows program brings its own), then Qt's own translations folder
// (Debian's qt6-translations-l10n).
QStringList qt_translation_dirs(const QString& exe_dir);

// Loads Qt's Korean translation into `translator` and installs it on the application;
// false (and Qt's English texts) when no folder has it.
bool install_qt_korean(QTranslator& translator);

}  // namespace navrik
