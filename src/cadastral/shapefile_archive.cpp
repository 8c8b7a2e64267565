#include "cadastral/shapefile_archive.h"

#include "cadastral/gdal_owners.h"
#include "cadastral/load_threads.h"
#include "common/error.h"

#include <QFileInfo>

#include <algorithm>
#include <array>
#include <atomic>
#include <vector>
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

namespace {

// Beyond this a set is read in place: holding it a second time while it is read
// would cost more memory than the time it saves is worth. A district map, as the
// portal zips them, is well below.
constexpr qint64 kMaxCopyBytes = qint64(256) << 20;

// The members GDAL reads for a set, in either letter case.
const char* const kMemberExtensions[] = {"shp", "shx", "dbf", "prj", "cpg", "SHP", "SHX", "DBF", "PRJ", "CPG"};

struct VsiFreer {
    void operator()(void* p) const noexcept { VSIFree(p); }
};

// The whole of an open file, or nothing when it cannot be read whole.
std::unique_ptr<GByte, VsiFreer> read_whole(VSILFILE* file, qint64 size)
{
    std::unique_ptr<GByte, VsiFreer> bytes(static_cast<GByte*>(VSIMalloc(std::size_t(size > 0 ? size : 1))));
    if (!bytes || !file)
        return nullptr;
    // In pieces: GDAL's inflating reader checks the CRC of what a read gives over
    // and over within one very large read.
    constexpr qint64 kPiece = qint64(1) << 20;
    for (qint64 at = 0; at < size; at += kPiece) {
        const std::size_t n = std::size_t(std::min(kPiece, size - at));
        if (VSIFReadL(bytes.get() + at, 1, n, file) != n)
            return nullptr;
    }
    return bytes;
}

}  // namespace

SetCopyInMemory::SetCopyInMemory(const QString& gdal_shp_path)
{
    if (!gdal_shp_path.startsWith(QLatin1String("/vsizip/")) || gdal_shp_path.size() < 4)
        return;
    QuietGdalErrors quiet;
    static std::atomic<int> copies{0};
    folder_ = QStringLiteral("/vsimem/navrik-set-%1").arg(++copies);
    const QString base = gdal_shp_path.chopped(4);
    const QString name = gdal_shp_path.section(u'/', -1).chopped(4);

    struct Member {
        QByteArray from, to;
        qint64 size = 0;
        VsiFilePtr file;
        std::unique_ptr<GByte, VsiFreer> bytes;
        bool ok = false;
    };
    std::vector<Member> members;
    qint64 total = 0;
    const auto add = [&](const QString& from) {
        VSIStatBufL st;
        if (VSIStatL(from.toUtf8().constData(), &st) != 0 || VSI_ISDIR(st.st_mode))
            return false;
        const QString to = folder_ + QLatin1Char('/') + name + from.right(4);
        members.push_back({from.toUtf8(), to.toUtf8(), qint64(st.st_size), nullptr, nullptr, false});
        total += qint64(st.st_size);
        return true;
    };
    // The .shp as named, its sidecars as GDAL looks for them.
    if (!add(gdal_shp_path))
        return;
    for (const char* ext : kMemberExtensions) {
        const QString from = base + QLatin1Char('.') + QLatin1String(ext);
        if (from != gdal_shp_path)
            add(from);
    }
    if (members.empty() || total > kMaxCopyBytes)
        return;

    // The threads only inflate. Opening the members and making the memory files is
    // done here, one after the other: GDAL's memory file system was seen by
    // ThreadSanitizer reading a file name another thread had just added, without its lock.
    for (Member& m : members)
        m.file.reset(VSIFOpenL(m.from.constData(), "rb"));
    std::atomic<std::size_t> next{0};
    run_on_threads(int(std::min<std::size_t>(std::size_t(load_threads()), members.size())), [&](int) {
        QuietGdalErrors quiet_here;
        for (std::size_t i = next++; i < members.size(); i = next++) {
            Member& m = members[i];
            m.bytes = read_whole(m.file.get(), m.size);
            m.file.reset();
        }
    });
    for (Member& m : members) {
        if (!m.bytes)
            continue;
        // The memory file takes the buffer over.
        if (VSILFILE* f = VSIFileFromMemBuffer(m.to.constData(), m.bytes.get(), vsi_l_offset(m.size), TRUE)) {
            m.bytes.release();
            VSIFCloseL(f);
            m.ok = true;
        }
    }
    bool all = true;
    for (const Member& m : members) {
        if (m.ok)
            files_.append(QString::fromUtf8(m.to));
        all = all && m.ok;
    }
    if (all)
        shp_path_ = QString::fromUtf8(members.front().to);
}

SetCopyInMemory::~SetCopyInMemory()
{
    for (const QString& file : files_)
        VSIUnlink(file.toUtf8().constData());
    if (!folder_.isEmpty())
        VSIRmdir(folder_.toUtf8().constData());
}

}  // namespace navrik
