#pragma once

// The attribute values of a layer, held as compactly as a province map needs: the
// values of a row lie back to back in its block's byte pool, each behind a short
// prefix, as the bytes the file holds (values of digits and a few signs packed two
// to a byte). Texts stay undecoded (CP949 is smaller than UTF-8); they are checked
// once when the layer is read and decoded only when a value is asked for. Numbers
// and dates are kept in their text form.

#include "cadastral/text_decoding.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

namespace navrik {

class AttributeTable {
public:
    enum class Kind : std::uint8_t { Text, Integer, Real, Date, Other };
    static constexpr qsizetype kRowsPerBlock = 16384;

    // Reading: the kinds of the columns first, then one begin_row() and one value per
    // column for each row, in row order. Throws Error past 4 GiB in one block.
    void set_kinds(std::vector<Kind> kinds) { kinds_ = std::move(kinds); }
    // A hint: at most this many value bytes per row are to come.
    void expect(qsizetype rows, qsizetype max_bytes_per_row);
    void begin_row();
    void append(QByteArrayView bytes);
    void append_absent();
    // Gives back what the last block reserved beyond its rows.
    void finish();

    // Reading by several threads: the blocks are made first (after set_kinds and
    // expect), then each block is filled by one thread through a Filler (blocks in
    // any order, a block's rows in row order), then the rows are counted. Every
    // block but the last must then be full.
    void make_blocks(qsizetype blocks);
    class Filler {
    public:
        // `room`: the bytes to reserve, 0 for what expect() allows a block.
        Filler(AttributeTable& table, qsizetype block, std::size_t room);
        void begin_row();
        void append(QByteArrayView bytes);
        void append_absent();
        // Gives back what the block reserved beyond its rows; its size in bytes.
        std::size_t finish();

    private:
        std::vector<char>& bytes_;
        std::vector<std::uint32_t>& starts_;
    };
    void finish_filling();

    // Column names, decoded, in file order.
    QStringList names;
    // How the Text and Other values are stored: as they came from the file, valid in
    // this encoding (checked at reading).
    TextEncoding encoding = TextEncoding::Utf8;

    qsizetype column_count() const { return qsizetype(kinds_.size()); }
    qsizetype rows() const { return rows_; }
    Kind kind(qsizetype column) const { return kinds_[std::size_t(column)]; }
    bool is_byte_text(qsizetype column) const
    {
        const Kind k = kind(column);
        return k == Kind::Text || k == Kind::Other;
    }

    // The text form of a value; nothing when it is absent.
    std::optional<QString> text(qsizetype row, qsizetype column) const;

    // Walks the values of one row in column order.
    class RowReader {
    public:
        RowReader(const AttributeTable& table, qsizetype row);
        // The next value's bytes as the file holds them, nothing when absent; valid
        // until the next call.
        std::optional<QByteArrayView> next();
        void skip(qsizetype columns);

    private:
        const char* p_;
        char unpacked_[64];
    };

private:
    struct Block {
        std::vector<char> bytes;
        std::vector<std::uint32_t> starts;  // where each row begins in bytes
    };

    const char* row_start(qsizetype row) const;
    std::size_t first_block_room() const;

    std::vector<Kind> kinds_;
    std::vector<Block> blocks_;
    qsizetype rows_ = 0;
    qsizetype max_bytes_per_row_ = 0;
};

}  // namespace navrik
