/*
 * Finds the help file among a few folders and turns its bytes into text. The folders are gathered
 * first, then made into full paths in search order, and the first path that exists is taken.
 * Reading is a separate step, so a path that was found can still yield no text.
 */
#include "app/help_file.h"

#include "app/gdal_proj_env.h"
#include "cadastral/text_decoding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>


namespace navrik {
namespace {

std::optional<QString> strict_utf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    // The result is all or nothing: after an error the decoded text is dropped and
    // decode_help_text turns to CP949.
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QString normalise_line_ends(QString text)
{
    // Pairs go first; replacing single CRs first would turn "a\r\nb" into two line ends.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

}  // namespace

HelpPlaces current_help_places()
{
    HelpPlaces places;
    places.exe_dir = executable_dir();
    const Packaging packaging = detect_packaging();
    places.base_dir = packaging.packaged ? packaging.resource_dir : places.exe_dir;
    places.cwd = QDir::currentPath();
    return places;
}

QStringList resource_candidates(const HelpPlaces& places, const QString& file_name)
{
    QStringList out;
    // Unpackaged, base_dir equals exe_dir and the same path is listed twice, which does not change
    // the first match.
    for (const QString& dir : {places.base_dir, places.exe_dir, places.cwd})
        if (!dir.isEmpty())
            out << QDir(dir).filePath(file_name);
    return out;
}

QStringList help_candidates(const HelpPlaces& places)
{
    return resource_candidates(places, QStringLiteral("help.txt"));
}

std::optional<QString> find_help_file(const HelpPlaces& places)
{
    for (const QString& candidate : help_candidates(places))
        if (QFileInfo::exists(candidate))
            return candidate;
    return std::nullopt;
}

QString decode_help_text(const QByteArray& bytes)
{
    if (std::optional<QString> text = strict_utf8(bytes))
        return normalise_line_ends(*text);
    return normalise_line_ends(decode_cp949_replacing(bytes));
}

std::optional<QString> read_help_text(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    // readAll can return part of the data when reading fails, so the error state decides, not the
    // size.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return decode_help_text(bytes);
}

}  // namespace navrik
