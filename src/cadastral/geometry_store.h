#pragma once

// The geometries of a layer's rows, held once. As read they are WKB in the source
// CRS, packed into blocks of rows. The first parcel-list build converts a block at
// a time to 2D WKB in EPSG:4326 and frees the block's source bytes; the converted
// geometries are shared (not copied) with the parcels and reused by later builds.
// So a map of millions of parcels is never in memory in two forms at once.

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>
#include <vector>

namespace navrik {

class GeometryStore {
public:
    static constexpr qsizetype kRowsPerBlock = 16384;

    // Reading: one call per row, in row order.
    void append(QByteArrayView source_wkb);  // empty = no geometry
    // A hint for the bytes of source WKB to come, so blocks grow without copying.
    void expect(qsizetype rows, qint64 source_bytes);

    qsizetype rows() const { return rows_; }
    qsizetype block_count() const { return qsizetype(blocks_.size()); }
    static qsizetype block_of(qsizetype row) { return row / kRowsPerBlock; }

    bool converted(qsizetype block) const { return blocks_[std::size_t(block)].converted; }
    // A row's source WKB while its block is not converted; empty when it has none.
    QByteArrayView source(qsizetype row) const;
    // A row's WGS84 WKB once its block is converted; null when it has none or its
    // geometry is empty.
    const QByteArray& wgs84(qsizetype row) const { return wgs84_[std::size_t(row)]; }

    // Conversion. prepare_conversion() once, on one thread; then set_wgs84() and
    // finish_block() for the rows of a block from one thread per block.
    void prepare_conversion();
    bool conversion_started() const { return !wgs84_.empty(); }
    void set_wgs84(qsizetype row, QByteArray wkb) { wgs84_[std::size_t(row)] = std::move(wkb); }
    void finish_block(qsizetype block);  // frees the block's source bytes

private:
    struct Block {
        std::vector<char> bytes;
        std::vector<std::uint64_t> ends;  // end of each row's WKB in bytes
        bool converted = false;
    };

    std::vector<Block> blocks_;
    std::vector<QByteArray> wgs84_;
    qsizetype rows_ = 0;
    std::size_t bytes_per_block_hint_ = 0;
};

}  // namespace navrik
