#pragma once

// ZIP archives for tests, written byte by byte so that a test decides exactly what
// an archiver would have written: the entry names' bytes and whether the archive
// marks them as UTF-8 (general-purpose flag bit 11). Entries are stored, not
// compressed, which every ZIP reader takes.
//
//   const QString shp = write_shapefile_set(staging.path(), set);
//   write_zip(dir.filePath("map.zip"), shapefile_set_entries(shp, "지적도/"), ZipNames::Utf8Flag);

#include "cadastral/text_decoding.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace navrik::test {

struct ZipEntry {
    QByteArray name;  // the bytes of the name as stored; "a/b/" is a folder entry
    QByteArray data;
};

enum class ZipNames { Utf8Flag, NoFlag };

// The whole archive.
QByteArray zip_bytes(const std::vector<ZipEntry>& entries, ZipNames flag);

// Writes zip_bytes(entries, flag) to `path`. Throws std::runtime_error when it cannot.
void write_zip(const QString& path, const std::vector<ZipEntry>& entries, ZipNames flag);

// One entry per file of the set whose .shp is `shp_path` (files beside it with its
// base name, in name order), named `folder` + file name and stored as the bytes of
// that name in `name_encoding`.
std::vector<ZipEntry> shapefile_set_entries(const QString& shp_path, const QString& folder = {},
                                            TextEncoding name_encoding = TextEncoding::Utf8);

}  // namespace navrik::test
