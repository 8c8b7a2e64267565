#include "app/program_place.h"

#include <QDir>
#include <QFileInfo>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <stdlib.h>
#include <windows.h>
#else
#include <QFile>
#endif

namespace navrik {

#ifdef _WIN32

QString executable_dir()
{
    // The long-path limit of the wide call, not MAX_PATH.
    std::wstring buffer(32768, L'\0');
    const DWORD n = ::GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
    if (n == 0 || n >= buffer.size())
        return {};
    buffer.resize(n);
    return QFileInfo(QString::fromStdWString(buffer)).canonicalPath();
}

QString distribution_resource_dir(const QString& exe_dir)
{
    return QDir::cleanPath(exe_dir);
}

std::optional<QString> environment_value(const QString& name)
{
    const std::wstring key = name.toStdWString();
    // The wide environment: the narrow one holds only what the ANSI code page can.
    const DWORD size = ::GetEnvironmentVariableW(key.c_str(), nullptr, 0);
    if (size == 0)
        return ::GetLastError() == ERROR_ENVVAR_NOT_FOUND ? std::nullopt : std::optional<QString>(QString());
    std::wstring value(size, L'\0');
    const DWORD n = ::GetEnvironmentVariableW(key.c_str(), value.data(), size);
    value.resize(n);
    return QString::fromStdWString(value);
}

void set_environment_value(const QString& name, const QString& value)
{
    const std::wstring key = name.toStdWString();
    const std::wstring text = value.toStdWString();
    // Both copies of the environment: the C runtime's (read by getenv in the
    // libraries) and the process's (read by GetEnvironmentVariableW).
    ::_wputenv_s(key.c_str(), text.c_str());
    ::SetEnvironmentVariableW(key.c_str(), text.c_str());
}

#else  // POSIX

QString executable_dir()
{
    // Linux names the running image here; no QCoreApplication is needed yet.
    const QString target = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    if (target.isEmpty())
        return {};
    return QFileInfo(target).absolutePath();
}

QString distribution_resource_dir(const QString& exe_dir)
{
    return QDir::cleanPath(exe_dir + QStringLiteral("/../share/navrik"));
}

std::optional<QString> environment_value(const QString& name)
{
    const QByteArray key = name.toLatin1();
    // qgetenv cannot tell an empty value from an absent one; qEnvironmentVariableIsSet can.
    if (!qEnvironmentVariableIsSet(key.constData()))
        return std::nullopt;
    return QFile::decodeName(qgetenv(key.constData()));
}

void set_environment_value(const QString& name, const QString& value)
{
    qputenv(name.toLatin1().constData(), QFile::encodeName(value));
}

#endif

}  // namespace navrik
