#include "app/help_file.h"

#include "app/gdal_proj_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <cerrno>
#include <iconv.h>

namespace navrik {
namespace {

class Iconv {
public:
    Iconv(const char* to, const char* from) : handle_(::iconv_open(to, from)) {}
    ~Iconv()
    {
        if (ok())
            ::iconv_close(handle_);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    bool ok() const { return handle_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return handle_; }

private:
    iconv_t handle_;
};

std::optional<QString> strict_utf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QString normalise_line_ends(QString text)
{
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

QStringList help_candidates(const HelpPlaces& places)
{
    QStringList out;
    for (const QString& dir : {places.base_dir, places.exe_dir, places.cwd})
        if (!dir.isEmpty())
            out << QDir(dir).filePath(QStringLiteral("help.txt"));
    return out;
}

std::optional<QString> find_help_file(const HelpPlaces& places)
{
    for (const QString& candidate : help_candidates(places))
        if (QFileInfo::exists(candidate))
            return candidate;
    return std::nullopt;
}

QString decode_cp949_lenient(const QByteArray& bytes)
{
    Iconv cd("UTF-8", "CP949");
    if (!cd.ok())
        return QString(bytes.size(), QChar::ReplacementCharacter);
    QByteArray out;
    out.reserve(bytes.size() * 3 / 2 + 16);
    const QByteArray replacement = QStringLiteral("\uFFFD").toUtf8();
    char* in = const_cast<char*>(bytes.constData());
    size_t in_left = size_t(bytes.size());
    char buffer[4096];
    while (in_left > 0) {
        char* dst = buffer;
        size_t dst_left = sizeof buffer;
        const size_t rc = ::iconv(cd.get(), &in, &in_left, &dst, &dst_left);
        out.append(buffer, dst - buffer);
        if (rc != size_t(-1))
            break;
        if (errno == E2BIG)
            continue;
        out.append(replacement);
        if (errno == EINVAL)  // a lead byte with nothing after it
            break;
        ++in;  // EILSEQ: drop one byte and go on from the next
        --in_left;
    }
    return QString::fromUtf8(out);
}

QString decode_help_text(const QByteArray& bytes)
{
    if (std::optional<QString> text = strict_utf8(bytes))
        return normalise_line_ends(*text);
    return normalise_line_ends(decode_cp949_lenient(bytes));
}

std::optional<QString> read_help_text(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return decode_help_text(bytes);
}

}  // namespace navrik
