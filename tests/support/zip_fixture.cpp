/*
 * Builds a ZIP archive in memory and saves it, with the entries' data uncompressed. zip_bytes
 * walks the entries once, appending local headers and data to one buffer and the matching
 * directory records to another, then joins the two and adds the end record. write_zip puts those
 * bytes in a file, and shapefile_set_entries gathers entries from files on disk. Sizes and offsets
 * are written in 32 bits and the entry count in 16, so archives must stay within those limits.
 */
#include "support/zip_fixture.h"

#include "support/shapefile_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdint>
#include <stdexcept>

namespace navrik::test {

namespace {

std::uint32_t crc32_of(const QByteArray& bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= std::uint8_t(c);
        // 0u - 1u wraps to all ones and 0u - 0u is zero, so the polynomial is applied exactly when
        // the bit shifted out is 1.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void put16(QByteArray& out, std::uint32_t v)
{
    out.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF));
}

void put32(QByteArray& out, std::uint32_t v)
{
    // Low half first: 0x04034b50 comes out as the bytes 50 4B 03 04.
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

}  // namespace

QByteArray zip_bytes(const std::vector<ZipEntry>& entries, ZipNames flag)
{
    const std::uint32_t flags = flag == ZipNames::Utf8Flag ? 0x0800 : 0;
    const std::uint32_t dos_date = (44u << 9) | (1u << 5) | 1u;  // 2024-01-01, 00:00
    QByteArray out;
    QByteArray central;
    for (const ZipEntry& e : entries) {
        // Taken before the local header is written, as the directory record must point at its
        // first byte. After a first entry with an 8-byte name and 46 bytes of data, the next
        // offset is 30 + 8 + 46 = 84.
        const std::uint32_t offset = std::uint32_t(out.size());
        const std::uint32_t crc = crc32_of(e.data);
        const std::uint32_t size = std::uint32_t(e.data.size());
        put32(out, 0x04034b50);
        put16(out, 20);     // version needed
        put16(out, flags);
        put16(out, 0);      // stored
        put16(out, 0);      // time
        put16(out, dos_date);
        put32(out, crc);
        put32(out, size);
        put32(out, size);
        put16(out, std::uint32_t(e.name.size()));
        put16(out, 0);      // no extra field
        out.append(e.name).append(e.data);

        // Repeats the flags, date, CRC and sizes of the local header; readers may compare the two,
        // so change them together.
        put32(central, 0x02014b50);
        put16(central, 20);  // made by
        put16(central, 20);  // version needed
        put16(central, flags);
        put16(central, 0);
        put16(central, 0);
        put16(central, dos_date);
        put32(central, crc);
        put32(central, size);
        put32(central, size);
        put16(central, std::uint32_t(e.name.size()));
        put16(central, 0);   // extra
        put16(central, 0);   // comment
        put16(central, 0);   // disk
        put16(central, 0);   // internal attributes
        put32(central, e.name.endsWith('/') ? 0x10 : 0);  // external: MS-DOS folder bit
        put32(central, offset);
        central.append(e.name);
    }
    const std::uint32_t central_offset = std::uint32_t(out.size());
    out.append(central);
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, std::uint32_t(entries.size()));
    put16(out, std::uint32_t(entries.size()));
    put32(out, std::uint32_t(central.size()));
    put32(out, central_offset);
    put16(out, 0);  // no comment
    return out;
}

void write_zip(const QString& path, const std::vector<ZipEntry>& entries, ZipNames flag)
{
    const QByteArray bytes = zip_bytes(entries, flag);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("zip fixture: cannot write " + path.toStdString());
}

std::vector<ZipEntry> shapefile_set_entries(const QString& shp_path, const QString& folder,
                                            TextEncoding name_encoding)
{
    const QFileInfo shp(shp_path);
    const QDir dir = shp.absoluteDir();
    std::vector<ZipEntry> entries;
    // Matches whatever follows the base name, so map.shp also brings map.shp.xml. The folder is
    // put before the name as it is and needs its own trailing slash.
    for (const QString& name : dir.entryList({shp.completeBaseName() + QStringLiteral(".*")}, QDir::Files,
                                             QDir::Name)) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("zip fixture: cannot read " + name.toStdString());
        entries.push_back({encode_text(folder + name, name_encoding), file.readAll()});
    }
    return entries;
}

}  // namespace navrik::test
