#pragma once

// A shapefile set inside a ZIP archive, as the national portal hands maps out (one
// archive per district). The archive is read in place through GDAL's /vsizip/ file
// system; nothing is unpacked to disk.

#include <QString>
#include <QStringList>

namespace navrik {

// Whether a (trimmed) path names a ZIP archive: it ends in ".zip", in any letter case.
bool is_zip_path(const QString& path);

// The .shp entries of the archive ("." + "shp" in any letter case, at any folder
// depth; not the AppleDouble twins that Mac archivers add), as "/"-separated paths
// inside it, sorted. Entry names that the archive
// does not mark as UTF-8 are read as CP949, which is what Korean Windows archivers
// write. A readable archive without any .shp entry gives an empty list. Throws
// Error when the archive cannot be read.
QStringList list_shp_entries(const QString& archive_path);

// The path under which GDAL opens `entry` of the archive.
QString archive_member_path(const QString& archive_path, const QString& entry);

// Whether the archive holds a file named exactly `entry`.
bool archive_member_exists(const QString& archive_path, const QString& entry);

// A copy in memory of the set that a GDAL path inside an archive names (/vsizip/),
// made so that each member is inflated once: the reader's threads and the
// consistency checks then read the copy instead of inflating the same member
// again each. The members are inflated at the same time, one per thread. No copy
// is made of a set that is not in an archive, is larger than a copy may be, or
// cannot be read whole; shp_path() is then empty and the set is read in place.
// The copy goes when this does.
class SetCopyInMemory {
public:
    explicit SetCopyInMemory(const QString& gdal_shp_path);
    ~SetCopyInMemory();
    SetCopyInMemory(const SetCopyInMemory&) = delete;
    SetCopyInMemory& operator=(const SetCopyInMemory&) = delete;

    // The GDAL path of the copy's .shp; empty when there is no copy.
    const QString& shp_path() const { return shp_path_; }

private:
    QString folder_;
    QStringList files_;
    QString shp_path_;
};

}  // namespace navrik
