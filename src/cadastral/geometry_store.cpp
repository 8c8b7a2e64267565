/*
 * Packs the geometries of rows end to end in blocks and replaces each block's source bytes with
 * converted ones. Dividing a row number by the block size gives the block, the remainder gives the
 * slot, and a slot runs from the previous slot's end to its own. Rows arrive one by one through
 * append or append_room, or by block through make_blocks, append_room_to and finish_filling.
 * Conversion then takes each block through begin_block, add_wgs84 and finish_block.
 */
#include "cadastral/geometry_store.h"

#include "common/error.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace navrik {

void GeometryStore::expect(qsizetype rows, qint64 source_bytes)
{
    if (rows <= 0 || source_bytes <= 0)
        return;
    const double per_row = double(source_bytes) / double(rows);
    // Adds 5% for blocks above the average: 1,000,000 bytes in 10,000 rows are 100 a row, so about
    // 1.72 million a block.
    bytes_per_block_hint_ = std::size_t(per_row * double(kRowsPerBlock) * 1.05);
    // Rounds up, so 20,000 rows reserve two blocks.
    blocks_.reserve(std::size_t((rows + kRowsPerBlock - 1) / kRowsPerBlock));
}

void GeometryStore::append(QByteArrayView source_wkb)
{
    std::copy(source_wkb.begin(), source_wkb.end(), append_room(source_wkb.size()));
}

char* GeometryStore::append_room(qsizetype size)
{
    // True at rows 0, 16384, 32768 and so on, where the previous block is full.
    if (rows_ % kRowsPerBlock == 0) {
        blocks_.emplace_back();
        blocks_.back().ends.reserve(std::size_t(kRowsPerBlock));
        blocks_.back().bytes.reserve(bytes_per_block_hint_);
    }
    ++rows_;
    return append_room_to(block_count() - 1, size);
}

void GeometryStore::make_blocks(qsizetype blocks)
{
    blocks_.clear();
    blocks_.resize(std::size_t(blocks));
    rows_ = 0;
}

// Touches only the given block, which lets threads fill different blocks without a lock. The
// returned room is uninitialized and valid only until the next row joins the block, as the bytes
// may then move.
char* GeometryStore::append_room_to(qsizetype block, qsizetype size)
{
    Block& b = blocks_[std::size_t(block)];
    if (b.ends.empty()) {
        b.ends.reserve(std::size_t(kRowsPerBlock));
        b.bytes.reserve(bytes_per_block_hint_);
    }
    const std::size_t begin = b.bytes.size();
    b.bytes.resize(begin + std::size_t(size));
    // Pushed for a size of 0 too: the end repeats the previous one, and the row keeps its slot.
    b.ends.push_back(b.bytes.size());
    return b.bytes.data() + begin;
}

void GeometryStore::finish_filling()
{
    rows_ = 0;
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
        // A short block before the last would shift the later rows, since block_of() divides by a
        // fixed size.
        if (i + 1 < blocks_.size() && blocks_[i].ends.size() != std::size_t(kRowsPerBlock))
            throw std::logic_error("a geometry block is not full");
        rows_ += qsizetype(blocks_[i].ends.size());
    }
}

QByteArrayView GeometryStore::source(qsizetype row) const
{
    const Block& block = blocks_[std::size_t(block_of(row))];
    if (block.converted)
        return {};
    const std::size_t i = std::size_t(row % kRowsPerBlock);
    const std::uint64_t begin = i == 0 ? 0 : block.ends[i - 1];
    return QByteArrayView(block.bytes.data() + begin, qsizetype(block.ends[i] - begin));
}

QByteArrayView GeometryStore::wgs84(qsizetype row) const
{
    const Block& block = blocks_[std::size_t(block_of(row))];
    const std::size_t i = std::size_t(row % kRowsPerBlock);
    // Also covers a block under conversion whose slot has not been added.
    if (i >= block.wgs84_ends.size())
        return {};  // not converted yet
    const std::uint32_t begin = i == 0 ? 0 : block.wgs84_ends[i - 1];
    return QByteArrayView(block.wgs84.data() + begin, qsizetype(block.wgs84_ends[i] - begin));
}

void GeometryStore::begin_block(qsizetype block)
{
    Block& b = blocks_[std::size_t(block)];
    b.wgs84.clear();
    b.wgs84_ends.clear();
    // 2D WKB is never longer than the WKB it comes from.
    b.wgs84.reserve(b.bytes.size());
    b.wgs84_ends.reserve(b.ends.size());
}

char* GeometryStore::add_wgs84(qsizetype block, qsizetype size)
{
    Block& b = blocks_[std::size_t(block)];
    const std::size_t begin = b.wgs84.size();
    // The converted ends are 32-bit, unlike the source ends, so a block that outgrows them is
    // refused before anything changes.
    if (begin + std::size_t(size) > std::numeric_limits<std::uint32_t>::max())
        throw Error(QStringLiteral("도형이 너무 큽니다."));
    b.wgs84.resize(begin + std::size_t(size));
    b.wgs84_ends.push_back(std::uint32_t(b.wgs84.size()));
    return b.wgs84.data() + begin;
}

void GeometryStore::add_wgs84(qsizetype block, QByteArrayView wkb)
{
    char* out = add_wgs84(block, wkb.size());
    std::copy(wkb.begin(), wkb.end(), out);
}

void GeometryStore::finish_block(qsizetype block)
{
    Block& b = blocks_[std::size_t(block)];
    b.converted = true;
    Bytes().swap(b.bytes);
    std::vector<std::uint64_t>().swap(b.ends);
    // Shrinking may copy the whole block, so up to a sixteenth of slack is kept: 1,600 bytes may
    // hold a capacity of 1,700.
    if (b.wgs84.capacity() > b.wgs84.size() + b.wgs84.size() / 16)
        b.wgs84.shrink_to_fit();
}

// Sends the bytes through the usual block steps unchanged. Both extents stay empty, as no
// coordinate is read here.
GeometryStore GeometryStore::of_wgs84(const std::vector<QByteArray>& wkbs)
{
    GeometryStore store;
    for (const QByteArray& wkb : wkbs)
        store.append(wkb);
    store.start_conversion();
    for (qsizetype block = 0; block < store.block_count(); ++block) {
        store.begin_block(block);
        const qsizetype first = block * kRowsPerBlock;
        const qsizetype last = qMin(store.rows(), first + kRowsPerBlock);
        for (qsizetype row = first; row < last; ++row)
            store.add_wgs84(block, store.source(row));
        store.finish_block(block);
    }
    return store;
}

}  // namespace navrik
