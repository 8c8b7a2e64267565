/*
 * Loads qtbase_ko from the first folder where that succeeds and installs it on the application;
 * the translator stays the caller's and must live as long as the texts are wanted.
 */
#include "app/qt_translation.h"

#include "app/program_place.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

namespace navrik {

QStringList qt_translation_dirs(const QString& exe_dir)
{
    QStringList dirs;
    // An empty path would make QDir mean the working directory.
    if (!exe_dir.isEmpty())
        dirs << QDir(exe_dir).filePath(QStringLiteral("translations"));
    dirs << QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    return dirs;
}

bool install_qt_korean(QTranslator& translator)
{
    for (const QString& dir : qt_translation_dirs(executable_dir())) {
        if (translator.load(QStringLiteral("qtbase_ko"), dir))
            return QCoreApplication::installTranslator(&translator);
    }
    return false;
}

}  // namespace navrik
