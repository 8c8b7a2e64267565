#include "cadastral/geometry_store.h"

namespace navrik {

void GeometryStore::expect(qsizetype rows, qint64 source_bytes)
{
    if (rows <= 0 || source_bytes <= 0)
        return;
    const double per_row = double(source_bytes) / double(rows);
    bytes_per_block_hint_ = std::size_t(per_row * double(kRowsPerBlock) * 1.05);
    blocks_.reserve(std::size_t((rows + kRowsPerBlock - 1) / kRowsPerBlock));
}

void GeometryStore::append(QByteArrayView source_wkb)
{
    if (rows_ % kRowsPerBlock == 0) {
        blocks_.emplace_back();
        blocks_.back().ends.reserve(std::size_t(kRowsPerBlock));
        blocks_.back().bytes.reserve(bytes_per_block_hint_);
    }
    Block& block = blocks_.back();
    block.bytes.insert(block.bytes.end(), source_wkb.begin(), source_wkb.end());
    block.ends.push_back(block.bytes.size());
    ++rows_;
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

void GeometryStore::prepare_conversion()
{
    wgs84_.resize(std::size_t(rows_));
}

void GeometryStore::finish_block(qsizetype block)
{
    Block& b = blocks_[std::size_t(block)];
    b.converted = true;
    std::vector<char>().swap(b.bytes);
    std::vector<std::uint64_t>().swap(b.ends);
}

}  // namespace navrik
