/*
 * Sorts the command line into a map to open or a line saying why it was not taken. The result
 * holds map_path, ignored or, when there are no arguments, neither. A single argument is first
 * turned into a plain path, left empty for an unusable address, and then judged by its ending.
 */
#include "app/start_argument.h"

#include "cadastral/shapefile_archive.h"
#include "common/whitespace.h"

#include <QRegularExpression>
#include <QUrl>

namespace navrik {
namespace {

// Trims for the test only; map_path keeps the spaces around the path.
bool is_map_path(const QString& path)
{
    const QString trimmed = trim_ws(path);
    return trimmed.endsWith(QLatin1String(".shp"), Qt::CaseInsensitive) || is_zip_path(trimmed);
}

QString quoted(const QString& argument)
{
    return QLatin1Char('"') + argument + QLatin1Char('"');
}

}  // namespace

StartArgument read_start_arguments(const QStringList& arguments)
{
    StartArgument start;
    if (arguments.isEmpty())
        return start;
    if (arguments.size() > 1) {
        start.ignored = QStringLiteral("navrik: 인수 %1개를 무시합니다: 지적도 파일 하나만 열 수 있습니다.")
                            .arg(arguments.size());
        return start;
    }
    const QString& argument = arguments.front();
    QString path = argument;
    // "file:" in any letter case; an address of another kind names no file here.
    // "C:\..." and "/home/..." are paths, not addresses.
    static const QRegularExpression other_address(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+://"));
    if (argument.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        const QUrl url(argument);
        path = url.isValid() && url.isLocalFile() ? url.toLocalFile() : QString();
    } else if (other_address.match(argument).hasMatch()) {
        path.clear();
    }
    if (path.isEmpty() || !is_map_path(path)) {
        start.ignored = QStringLiteral("navrik: 인수를 무시합니다 (.shp 또는 .zip 파일이 아닙니다): ") + quoted(argument);
        return start;
    }
    start.map_path = path;
    return start;
}

}  // namespace navrik
