#include "cadastral/shapefile_archive.h"

#include "cadastral/gdal_owners.h"
#include "common/error.h"

#include <QFileInfo>

#include <array>
#include <memory>
#include <mutex>

#include <cpl_conv.h>
#include <cpl_string.h>
#include <cpl_vsi.h>

namespace navrik {

namespace {

struct StringListDestroyer {
    void operator()(char** list) const noexcept { CSLDestroy(list); }
};
using StringListPtr = std::unique_ptr<char*, StringListDestroyer>;

struct VsiFileCloser {
    void operator()(VSILFILE* file) const noexcept { VSIFCloseL(file); }
};
using VsiFilePtr = std::unique_ptr<VSILFILE, VsiFileCloser>;

// /vsizip/ decodes names without the UTF-8 flag by this option (CP437 unless set)
// and keeps the decoded listing of each archive in a cache. The option is set for
// the whole process, before the first archive is read, so that the listing here
// and the reader's own look-ups always agree on every name.
void read_unflagged_names_as_cp949()
{
    static std::once_flag once;
    std::call_once(once, [] { CPLSetConfigOption("CPL_ZIP_ENCODING", "CP949"); });
}

QString archive_root(const QString& archive_path)
{
    return QStringLiteral("/vsizip/") + QFileInfo(archive_path).absoluteFilePath();
}

// A well-formed archive with no entry at all is nothing but its end record, which
// /vsizip/ refuses like a damaged one; it holds no .shp, and says so.
bool is_empty_archive(const QString& archive_path)
{
    const QByteArray path = QFileInfo(archive_path).absoluteFilePath().toUtf8();
    VsiFilePtr file(VSIFOpenL(path.constData(), "rb"));
    if (!file || VSIFSeekL(file.get(), 0, SEEK_END) != 0)
        return false;
    const vsi_l_offset size = VSIFTellL(file.get());
    constexpr std::size_t end_record = 22;
    if (size < end_record || VSIFSeekL(file.get(), size - end_record, SEEK_SET) != 0)
        return false;
    std::array<unsigned char, end_record> tail{};
    if (VSIFReadL(tail.data(), 1, end_record, file.get()) != end_record)
        return false;
    const auto u16 = [&tail](std::size_t at) { return unsigned(tail[at]) | unsigned(tail[at + 1]) << 8; };
    return tail[0] == 'P' && tail[1] == 'K' && tail[2] == 5 && tail[3] == 6 && u16(8) == 0 && u16(10) == 0 &&
           u16(20) == 0;
}

// Archives made on a Mac carry an AppleDouble twin of every file ("._name" beside
// it, or under "__MACOSX/"): metadata, never a shape.
bool is_apple_double(const QString& entry)
{
    return entry.startsWith(QLatin1String("__MACOSX/")) || entry.section(u'/', -1).startsWith(QLatin1String("._"));
}

}  // namespace

bool is_zip_path(const QString& path)
{
    return path.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive);
}

QStringList list_shp_entries(const QString& archive_path)
{
    read_unflagged_names_as_cp949();
    QuietGdalErrors quiet;
    const QByteArray root = archive_root(archive_path).toUtf8();
    VSIStatBufL stat;
    if (VSIStatL(root.constData(), &stat) != 0) {
        if (is_empty_archive(archive_path))
            return {};
        throw Error(last_gdal_error(QStringLiteral("ZIP 파일을 읽을 수 없습니다: %1").arg(archive_path)));
    }

    QStringList entries;
    const StringListPtr names(VSIReadDirRecursive(root.constData()));
    for (char** name = names.get(); name && *name; ++name) {
        const QString entry = QString::fromUtf8(*name);
        // Folders come with a trailing "/", so "x.shp/" is no candidate.
        if (entry.endsWith(QLatin1String(".shp"), Qt::CaseInsensitive) && !is_apple_double(entry))
            entries.append(entry);
    }
    entries.sort();
    return entries;
}

QString archive_member_path(const QString& archive_path, const QString& entry)
{
    read_unflagged_names_as_cp949();
    return archive_root(archive_path) + QLatin1Char('/') + entry;
}

bool archive_member_exists(const QString& archive_path, const QString& entry)
{
    QuietGdalErrors quiet;
    const QByteArray path = archive_member_path(archive_path, entry).toUtf8();
    VSIStatBufL stat;
    return VSIStatExL(path.constData(), &stat, VSI_STAT_EXISTS_FLAG | VSI_STAT_NATURE_FLAG) == 0 &&
           !VSI_ISDIR(stat.st_mode);
}

}  // namespace navrik
