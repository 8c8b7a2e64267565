/*
 * Copies a file into the folder an environment variable names, under a name that stays distinct
 * across running test processes and calls, and reports failure through a reason string.
 */
#include "support/host_check.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace navrik::test {

bool export_to_host(const QString& path, QString& why, QString* exported)
{
    const QString folder = qEnvironmentVariable("NAVRIK_TEST_GPX_EXPORT");
    if (folder.isEmpty()) {
        why = QStringLiteral("NAVRIK_TEST_GPX_EXPORT is not set: nothing can check this file here");
        return false;
    }
    static QAtomicInt counter;
    // Process id, call number, base name: the second call in process 4711 for a/out.gpx gives
    // 4711-000001-out.gpx. Equal base names would otherwise collide, and QFile::copy refuses an
    // existing target.
    const QString name = QStringLiteral("%1-%2-%3")
                             .arg(QCoreApplication::applicationPid())
                             .arg(counter.fetchAndAddRelaxed(1), 6, 10, QLatin1Char('0'))
                             .arg(QFileInfo(path).fileName());
    const QString target = QDir(folder).filePath(name);
    if (!QDir().mkpath(folder) || !QFile::copy(path, target)) {
        why = QStringLiteral("cannot copy to ") + folder;
        return false;
    }
    if (exported)
        *exported = target;
    return true;
}

}  // namespace navrik::test
