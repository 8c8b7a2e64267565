#include "cadastral/attribute_table.h"

#include "common/error.h"

#include <limits>
#include <memory>

namespace navrik {

namespace {

// A value's prefix is its length plus one, in 7-bit groups (0 stands for absent):
// one byte for every value shorter than 127 bytes, which is nearly all of them.
void put_prefix(std::vector<char>& out, std::uint64_t v)
{
    while (v >= 0x80) {
        out.push_back(char(0x80 | (v & 0x7F)));
        v >>= 7;
    }
    out.push_back(char(v));
}

std::uint64_t take_prefix(const char*& p)
{
    std::uint64_t v = 0;
    int shift = 0;
    for (;;) {
        const auto b = static_cast<unsigned char>(*p++);
        v |= std::uint64_t(b & 0x7F) << shift;
        if (b < 0x80)
            return v;
        shift += 7;
    }
}

// Decoding one value at a time must not open a converter each time: a save or a
// list repaint asks for thousands of names.
StrictDecoder& cp949_decoder()
{
    thread_local std::unique_ptr<StrictDecoder> decoder;
    if (!decoder)
        decoder = std::make_unique<StrictDecoder>(TextEncoding::Cp949);
    return *decoder;
}

}  // namespace

void AttributeTable::expect(qsizetype rows, qsizetype max_bytes_per_row)
{
    max_bytes_per_row_ = max_bytes_per_row > 0 ? max_bytes_per_row : 0;
    if (rows > 0)
        blocks_.reserve(std::size_t((rows + kRowsPerBlock - 1) / kRowsPerBlock));
}

void AttributeTable::begin_row()
{
    if (rows_ % kRowsPerBlock == 0) {
        std::size_t room = 0;
        if (!blocks_.empty()) {
            Block& last = blocks_.back();
            // The block before tells how much a block needs; a little more avoids a
            // regrowth, and the rest goes back once the block is full.
            room = last.bytes.size() + last.bytes.size() / 8;
            if (last.bytes.capacity() > last.bytes.size() + last.bytes.size() / 4)
                last.bytes.shrink_to_fit();
        } else {
            const qsizetype prefixes = 2 * qsizetype(kinds_.size());
            room = std::size_t(qMin<qint64>(kRowsPerBlock * (max_bytes_per_row_ + prefixes), 64 << 20));
        }
        Block& block = blocks_.emplace_back();
        block.bytes.reserve(room);
        block.starts.reserve(std::size_t(kRowsPerBlock));
    }
    Block& block = blocks_.back();
    if (block.bytes.size() > std::numeric_limits<std::uint32_t>::max())
        throw Error(QStringLiteral("속성 값이 너무 많습니다."));
    block.starts.push_back(std::uint32_t(block.bytes.size()));
    ++rows_;
}

void AttributeTable::append(QByteArrayView bytes)
{
    std::vector<char>& out = blocks_.back().bytes;
    put_prefix(out, std::uint64_t(bytes.size()) + 1);
    out.insert(out.end(), bytes.begin(), bytes.end());
}

void AttributeTable::append_absent()
{
    blocks_.back().bytes.push_back(0);
}

void AttributeTable::finish()
{
    if (!blocks_.empty())
        blocks_.back().bytes.shrink_to_fit();
}

const char* AttributeTable::row_start(qsizetype row) const
{
    const Block& block = blocks_[std::size_t(row / kRowsPerBlock)];
    return block.bytes.data() + block.starts[std::size_t(row % kRowsPerBlock)];
}

AttributeTable::RowReader::RowReader(const AttributeTable& table, qsizetype row) : p_(table.row_start(row)) {}

std::optional<QByteArrayView> AttributeTable::RowReader::next()
{
    const std::uint64_t v = take_prefix(p_);
    if (v == 0)
        return std::nullopt;
    const QByteArrayView value(p_, qsizetype(v - 1));
    p_ += v - 1;
    return value;
}

std::optional<QByteArrayView> AttributeTable::raw(qsizetype row, qsizetype column) const
{
    RowReader reader(*this, row);
    for (qsizetype c = 0; c < column; ++c)
        reader.next();
    return reader.next();
}

std::optional<QString> AttributeTable::text(qsizetype row, qsizetype column) const
{
    const std::optional<QByteArrayView> bytes = raw(row, column);
    if (!bytes)
        return std::nullopt;
    if (!is_byte_text(column))
        return QString::fromLatin1(*bytes);  // numbers and dates: ASCII
    if (encoding == TextEncoding::Utf8)
        return text_of_utf8(*bytes);
    QByteArray utf8;
    utf8.reserve(bytes->size() * 2);
    if (cp949_decoder().append_utf8(*bytes, utf8))
        return text_of_utf8(utf8);
    // Checked when read; should the check and this ever disagree, show what can be.
    return decode_cp949_replacing(*bytes);
}

}  // namespace navrik
