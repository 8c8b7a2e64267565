#pragma once

// Whether the members of a shapefile set agree with each other, checked while GDAL
// reads the set. GDAL takes index entries, header lengths and record counts as it
// finds them: a .shx with two entries swapped gives two parcels each other's
// outlines, a .dbf header one byte too long shifts every value, and a .dbf that it
// cannot open becomes a layer without attributes. None of that may load.
//
// The files are read through GDAL's virtual file system, so a set inside an archive
// (/vsizip/...) or in memory (/vsimem/...) is checked like one on disk.

#include <QString>

#include <cstddef>
#include <memory>

namespace navrik {

// Read sizes of the .shx/.shp walk. The defaults suit maps of millions of records;
// tests make them small to reach every path with a small set.
struct ConsistencyLimits {
    std::size_t window_bytes = std::size_t(1) << 20;       // .shp read ahead, in record order
    std::size_t side_window_bytes = std::size_t(1) << 16;  // .shp read for records out of order
    std::size_t entries_per_read = std::size_t(1) << 16;   // .shx entries read at a time
    std::size_t max_deferred = std::size_t(1) << 16;       // out-of-order entries held at once
};

class ShapefileConsistency {
public:
    // `shp_path` is a GDAL path to the .shp; the sidecars are that path less its
    // four-letter extension plus ".shx" and ".dbf". Checks the sizes and headers of
    // the three files at once and throws Error naming the file and the first record
    // at fault; then walks the .shx entries over the .shp on a helper thread.
    explicit ShapefileConsistency(const QString& shp_path, const ConsistencyLimits& limits = {});
    ~ShapefileConsistency();  // a walk still running stops at its next batch of entries
    ShapefileConsistency(const ShapefileConsistency&) = delete;
    ShapefileConsistency& operator=(const ShapefileConsistency&) = delete;

    // Waits for the walk; throws Error for the first .shx entry at fault.
    void finish();
    // The same, then compares the number of fields GDAL read from the .dbf with the
    // number its header declares: GDAL drops a .dbf it cannot make sense of.
    void finish(int fields_read);

    int dbf_field_count() const { return dbf_fields_; }
    qint64 record_count() const { return records_; }  // .shx entries, and .dbf records

private:
    class Walk;
    std::unique_ptr<Walk> walk_;
    int dbf_fields_ = 0;
    qint64 records_ = 0;
};

}  // namespace navrik
