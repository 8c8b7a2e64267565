#pragma once

// The geometries of a layer's rows, held once. As read they are WKB in the source
// CRS, packed into blocks of rows. The first parcel-list build converts a block at
// a time to 2D WKB in EPSG:4326 and frees the block's source bytes; the converted
// geometries are shared (not copied) with the parcel lists built from the layer.
// So a map of millions of parcels is never in memory in two forms at once, and a
// geometry costs its bytes and four more.

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace navrik {

// Bounds of coordinates, in whatever units they come.
struct Extent {
    double min_x = 0, min_y = 0, max_x = 0, max_y = 0;
    bool empty = true;

    void add(double x, double y)
    {
        if (empty) {
            min_x = max_x = x;
            min_y = max_y = y;
            empty = false;
            return;
        }
        min_x = x < min_x ? x : min_x;
        max_x = x > max_x ? x : max_x;
        min_y = y < min_y ? y : min_y;
        max_y = y > max_y ? y : max_y;
    }
    void add(const Extent& other)
    {
        if (!other.empty) {
            add(other.min_x, other.min_y);
            add(other.max_x, other.max_y);
        }
    }
};

class GeometryStore {
public:
    static constexpr qsizetype kRowsPerBlock = 16384;

    // Reading: one call per row, in row order.
    void append(QByteArrayView source_wkb);  // empty = no geometry
    char* append_room(qsizetype size);       // room for a row's `size` bytes, filled by the caller
    // A hint for the bytes of source WKB to come, so blocks grow without copying.
    void expect(qsizetype rows, qint64 source_bytes);

    // Reading by several threads: the blocks are made first, then each block is
    // filled by one thread (blocks in any order, a block's rows in row order), then
    // the rows are counted. Every block but the last must then be full.
    void make_blocks(qsizetype blocks);
    char* append_room_to(qsizetype block, qsizetype size);  // room for a row's `size` bytes
    void finish_filling();

    qsizetype rows() const { return rows_; }
    qsizetype block_count() const { return qsizetype(blocks_.size()); }
    static qsizetype block_of(qsizetype row) { return row / kRowsPerBlock; }

    bool converted(qsizetype block) const { return blocks_[std::size_t(block)].converted; }
    // A row's source WKB while its block is not converted; empty when it has none.
    QByteArrayView source(qsizetype row) const;
    // A row's WGS84 WKB once it is converted; empty when it has none, its geometry
    // is empty, or it is not converted yet.
    QByteArrayView wgs84(qsizetype row) const;

    // Conversion: start_conversion() once, then for each block begin_block(), then
    // add_wgs84() for every row of the block in order (empty for none), then
    // finish_block(), which frees the block's source bytes. Different blocks may be
    // converted by different threads at the same time.
    bool conversion_started() const { return conversion_started_; }
    void start_conversion() { conversion_started_ = true; }
    void begin_block(qsizetype block);
    void add_wgs84(qsizetype block, QByteArrayView wkb);
    char* add_wgs84(qsizetype block, qsizetype size);  // room for `size` bytes, to be filled by the caller
    void finish_block(qsizetype block);

    // Bounds of every converted coordinate, and of the same coordinates before
    // conversion, gathered by the converter as it goes.
    Extent source_extent;
    Extent wgs84_extent;

    // A store of geometries that are WGS84 already (parcel lists made without a layer).
    static GeometryStore of_wgs84(const std::vector<QByteArray>& wkbs);

private:
    // Bytes that are written right after they are made room for: growing such a
    // vector must not zero them first (zeroing, and a copy of every geometry on its
    // way in, took about 6% of the CPU of a 3M-parcel load).
    struct UninitializedAllocator : std::allocator<char> {
        template <typename U>
        struct rebind {
            using other = UninitializedAllocator;
        };
        void construct(char* p) { ::new (static_cast<void*>(p)) char; }
        template <typename... Args>
        void construct(char* p, Args&&... args)
        {
            ::new (static_cast<void*>(p)) char(std::forward<Args>(args)...);
        }
    };
    using Bytes = std::vector<char, UninitializedAllocator>;

    struct Block {
        Bytes bytes;                      // source WKB, until converted
        std::vector<std::uint64_t> ends;  // end of each row's source WKB
        Bytes wgs84;                      // converted WKB
        std::vector<std::uint32_t> wgs84_ends;
        bool converted = false;
    };

    std::vector<Block> blocks_;
    qsizetype rows_ = 0;
    std::size_t bytes_per_block_hint_ = 0;
    bool conversion_started_ = false;
};

}  // namespace navrik
