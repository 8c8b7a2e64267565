#include "cadastral/attribute_table.h"

#include "common/error.h"

#include <limits>
#include <stdexcept>

namespace navrik {

namespace {

// A value's prefix says how long it is and how it is stored, in 7-bit groups, and is
// 0 for an absent value: one byte for nearly every value.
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

// Codes, lot-number keys, numbers and dates are mostly digits, and a map has
// millions of them: such values are kept two characters to a byte.
constexpr char kPacked[] = "0123456789-.+e ";
constexpr qsizetype kMaxPacked = 64;

int pack_code(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    switch (c) {
    case '-': return 10;
    case '.': return 11;
    case '+': return 12;
    case 'e': return 13;
    case ' ': return 14;
    default: return -1;
    }
}

bool packable(QByteArrayView bytes)
{
    if (bytes.size() < 2 || bytes.size() > kMaxPacked)
        return false;
    for (char c : bytes)
        if (pack_code(c) < 0)
            return false;
    return true;
}

// Decoding one value at a time must not open a converter each time: a save or a
// list repaint asks for thousands of names.
void append_bytes(std::vector<char>& out, QByteArrayView bytes)
{
    const auto size = std::uint64_t(bytes.size());
    if (!packable(bytes)) {
        put_prefix(out, 1 + (size << 1));
        out.insert(out.end(), bytes.begin(), bytes.end());
        return;
    }
    put_prefix(out, 1 + ((size << 1) | 1));
    for (qsizetype i = 0; i < bytes.size(); i += 2) {
        const int hi = pack_code(bytes[i]);
        const int lo = i + 1 < bytes.size() ? pack_code(bytes[i + 1]) : 0;
        out.push_back(char((hi << 4) | lo));
    }
}

void begin_row_in(std::vector<char>& bytes, std::vector<std::uint32_t>& starts)
{
    if (bytes.size() > std::numeric_limits<std::uint32_t>::max())
        throw Error(QStringLiteral("속성 값이 너무 많습니다."));
    starts.push_back(std::uint32_t(bytes.size()));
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
            room = first_block_room();
        }
        Block& block = blocks_.emplace_back();
        block.bytes.reserve(room);
        block.starts.reserve(std::size_t(kRowsPerBlock));
    }
    Block& block = blocks_.back();
    begin_row_in(block.bytes, block.starts);
    ++rows_;
}

std::size_t AttributeTable::first_block_room() const
{
    const qsizetype prefixes = 2 * qsizetype(kinds_.size());
    return std::size_t(qMin<qint64>(kRowsPerBlock * (max_bytes_per_row_ + prefixes), 64 << 20));
}

void AttributeTable::append(QByteArrayView bytes)
{
    append_bytes(blocks_.back().bytes, bytes);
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

void AttributeTable::make_blocks(qsizetype blocks)
{
    blocks_.clear();
    blocks_.resize(std::size_t(blocks));
    rows_ = 0;
}

AttributeTable::Filler::Filler(AttributeTable& table, qsizetype block, std::size_t room)
    : bytes_(table.blocks_[std::size_t(block)].bytes), starts_(table.blocks_[std::size_t(block)].starts)
{
    bytes_.reserve(room > 0 ? room : table.first_block_room());
    starts_.reserve(std::size_t(kRowsPerBlock));
}

void AttributeTable::Filler::begin_row()
{
    begin_row_in(bytes_, starts_);
}

void AttributeTable::Filler::append(QByteArrayView bytes)
{
    append_bytes(bytes_, bytes);
}

void AttributeTable::Filler::append_absent()
{
    bytes_.push_back(0);
}

std::size_t AttributeTable::Filler::finish()
{
    if (bytes_.capacity() > bytes_.size() + bytes_.size() / 4)
        bytes_.shrink_to_fit();
    return bytes_.size();
}

void AttributeTable::finish_filling()
{
    rows_ = 0;
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
        if (i + 1 < blocks_.size() && blocks_[i].starts.size() != std::size_t(kRowsPerBlock))
            throw std::logic_error("an attribute block is not full");
        rows_ += qsizetype(blocks_[i].starts.size());
    }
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
    const auto size = qsizetype((v - 1) >> 1);
    if (((v - 1) & 1) == 0) {
        const QByteArrayView value(p_, size);
        p_ += size;
        return value;
    }
    static_assert(sizeof unpacked_ >= kMaxPacked);
    for (qsizetype i = 0; i < size; ++i) {
        const auto byte = static_cast<unsigned char>(p_[i / 2]);
        unpacked_[i] = kPacked[i % 2 == 0 ? byte >> 4 : byte & 0x0F];
    }
    p_ += (size + 1) / 2;
    return QByteArrayView(unpacked_, size);
}

void AttributeTable::RowReader::skip(qsizetype columns)
{
    for (qsizetype c = 0; c < columns; ++c) {
        const std::uint64_t v = take_prefix(p_);
        if (v == 0)
            continue;
        const auto size = qsizetype((v - 1) >> 1);
        p_ += ((v - 1) & 1) == 0 ? size : (size + 1) / 2;
    }
}

std::optional<QString> AttributeTable::text(qsizetype row, qsizetype column) const
{
    if (row < 0 || row >= rows_ || column < 0 || column >= column_count())
        throw std::out_of_range("attribute value out of range");
    RowReader reader(*this, row);
    reader.skip(column);
    const std::optional<QByteArrayView> bytes = reader.next();
    if (!bytes)
        return std::nullopt;
    if (!is_byte_text(column))
        return QString::fromLatin1(*bytes);  // numbers and dates: ASCII
    if (encoding == TextEncoding::Utf8)
        return text_of_utf8(*bytes);
    QByteArray utf8;
    utf8.reserve(bytes->size() * 2);
    // A decoder of its own, not a thread_local one: MinGW frees thread_local storage
    // before running its destructor at thread exit, which corrupts the heap when a
    // load thread ends. Making one costs nothing (no room is kept for this call).
    StrictDecoder decoder(TextEncoding::Cp949);
    if (decoder.append_utf8(*bytes, utf8))
        return text_of_utf8(utf8);
    // Checked when read; should the check and this ever disagree, show what can be.
    return decode_cp949_replacing(*bytes);
}

}  // namespace navrik
