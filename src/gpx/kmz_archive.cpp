/*
 * Packs KML bytes into a zip archive built in GDAL's in-memory file system and hands the result
 * back as a byte array. A MemoryFile supplies the path, a ZipWriter writes the single entry to it,
 * and the bytes are read back after close() has finished the archive. Both classes clean up in
 * their destructors, so a throw at any step still closes the handle and removes the memory file.
 */
#include "gpx/kmz_archive.h"

#include "cadastral/gdal_owners.h"
#include "common/error.h"

#include <QAtomicInteger>

#include <limits>

#include <cpl_conv.h>
#include <cpl_vsi.h>

namespace navrik {

namespace {

QString zip_error(const char* fallback)
{
    return QStringLiteral("KMZ 압축 실패: %1").arg(last_gdal_error(QString::fromLatin1(fallback)));
}

// A file in GDAL's memory file system, removed when it goes.
class MemoryFile {
public:
    MemoryFile()
    {
        // The counter keeps paths distinct even when a later object lands at the same address.
        static QAtomicInteger<quint64> counter;
        path_ = QStringLiteral("/vsimem/navrik-kmz-%1-%2.kmz")
                    .arg(quintptr(this), 0, 16)
                    .arg(counter.fetchAndAddRelaxed(1))
                    .toUtf8();
    }
    ~MemoryFile() { VSIUnlink(path_.constData()); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    const char* path() const { return path_.constData(); }

    QByteArray bytes() const
    {
        vsi_l_offset size = 0;
        // FALSE leaves the buffer with the memory file, so the bytes must be copied out before the
        // destructor unlinks it.
        const GByte* data = VSIGetMemFileBuffer(path_.constData(), &size, FALSE);
        return data ? QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)) : QByteArray();
    }

private:
    QByteArray path_;
};

// An open zip archive, closed on every path; close() reports whether it finished.
class ZipWriter {
public:
    explicit ZipWriter(const char* path) : handle_(CPLCreateZip(path, nullptr))
    {
        if (!handle_)
            throw Error(zip_error("zip archive cannot be made"));
    }
    ~ZipWriter()
    {
        if (handle_)
            CPLCloseZip(handle_);
    }
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    void add(const char* name, const QByteArray& data)
    {
        if (CPLCreateFileInZip(handle_, name, nullptr) != CE_None)
            throw Error(zip_error("zip entry cannot be made"));
        // The narrowing to int relies on the size check in kmz_bytes. The entry is closed even
        // after a failed write, and one throw reports either failure.
        const bool written = CPLWriteFileInZip(handle_, data.constData(), int(data.size())) == CE_None;
        if (CPLCloseFileInZip(handle_) != CE_None || !written)
            throw Error(zip_error("zip entry cannot be written"));
    }

    void close()
    {
        void* handle = handle_;
        // Cleared first, so the destructor does not close the handle a second time when this
        // throws.
        handle_ = nullptr;
        if (CPLCloseZip(handle) != CE_None)
            throw Error(zip_error("zip archive cannot be finished"));
    }

private:
    void* handle_;
};

}  // namespace

QByteArray kmz_bytes(const QByteArray& kml)
{
    if (kml.size() > std::numeric_limits<int>::max())
        throw Error(QStringLiteral("KMZ 압축 실패: 문서가 너무 큽니다."));
    const QuietGdalErrors quiet;
    // Declared before the writer so that it is destroyed after it: the archive is closed before
    // its file is unlinked.
    const MemoryFile file;
    ZipWriter zip(file.path());
    zip.add("doc.kml", kml);
    zip.close();
    return file.bytes();
}

}  // namespace navrik
