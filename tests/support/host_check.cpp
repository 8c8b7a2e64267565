#include "support/host_check.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace navrik::test {

bool export_to_host(const QString& path, QString& why, const QByteArray& expectations)
{
    const QString folder = qEnvironmentVariable("NAVRIK_TEST_GPX_EXPORT");
    if (folder.isEmpty()) {
        why = QStringLiteral("NAVRIK_TEST_GPX_EXPORT is not set: nothing can check this file here");
        return false;
    }
    static QAtomicInt counter;
    const QString name = QStringLiteral("%1-%2-%3")
                             .arg(QCoreApplication::applicationPid())
                             .arg(counter.fetchAndAddRelaxed(1), 6, 10, QLatin1Char('0'))
                             .arg(QFileInfo(path).fileName());
    const QString copy = QDir(folder).filePath(name);
    if (!QDir().mkpath(folder) || !QFile::copy(path, copy)) {
        why = QStringLiteral("cannot copy to ") + folder;
        return false;
    }
    if (!expectations.isEmpty()) {
        QFile sidecar(copy + QStringLiteral(".expect"));
        if (!sidecar.open(QIODevice::WriteOnly) || sidecar.write(expectations) != expectations.size()) {
            why = QStringLiteral("cannot write ") + sidecar.fileName();
            return false;
        }
    }
    return true;
}

}  // namespace navrik::test
