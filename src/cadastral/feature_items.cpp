/*
 * Serves a list of parcels in which a position leads to a layer row, and the row leads to a name
 * and a geometry in shared tables. A builder calls Data::add for each parcel and Data::finish once
 * at the end; the accessors then check the position and go through Data::row. The normalized names
 * sit apart from the table in one byte pool, which name_norm slices and find scans. A list without
 * data has size 0, so the position check throws before data_ is dereferenced.
 */
#include "cadastral/feature_items_data.h"

#include "cadastral/text_decoding.h"
#include "common/whitespace.h"
#include "common/error.h"


#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string_view>

namespace navrik {

void FeatureItems::Data::add(std::uint32_t row, QByteArrayView key_utf8)
{
    // The extra 1 counts the closing NUL, so the start of a following key fits in 32 bits too. The
    // check comes before the first change, so a throw leaves the lists as they were.
    if (std::uint64_t(keys.size()) + std::uint64_t(key_utf8.size()) + 1 > std::numeric_limits<std::uint32_t>::max())
        throw Error(QStringLiteral("지번이 너무 많습니다."));
    rows.push_back(row);
    keys.append(key_utf8);
    // The end is taken before the NUL goes in. Keys "AB" and "C" give the ends 2 and 4, and the
    // second key starts at 2 + 1 = 3.
    key_ends.push_back(std::uint32_t(keys.size()));
    keys.append('\0');
}

// Swapping with an empty vector gives the memory back, which clear() would not do. Data::row reads
// an empty list as "position equals row".
void FeatureItems::Data::finish(qsizetype layer_rows)
{
    // Rows are added in ascending order, so as many parcels as rows means row i is
    // parcel i.
    if (qsizetype(rows.size()) == layer_rows)
        std::vector<std::uint32_t>().swap(rows);
    keys.squeeze();
}

namespace {

// Positions come from the lists of the same parcel list; one that does not is a
// programming error, which must not read another parcel's bytes.
void check_position(qsizetype position, qsizetype size)
{
    if (position < 0 || position >= size)
        throw std::out_of_range("parcel position out of range");
}

}  // namespace

FeatureItems::FeatureItems() = default;

FeatureItems::FeatureItems(std::shared_ptr<const Data> data) : data_(std::move(data)) {}

// Makes a list without a layer: a one-column table takes the raw names, and item i becomes row i,
// so finish() can drop the row list. The name column stays at its default 0, the only column there
// is.
FeatureItems::FeatureItems(const std::vector<FeatureItem>& items)
{
    auto table = std::make_shared<AttributeTable>();
    table->names = QStringList{QStringLiteral("name")};
    table->set_kinds({AttributeTable::Kind::Text});
    std::vector<QByteArray> geometries;
    geometries.reserve(items.size());
    auto data = std::make_shared<Data>();
    for (const FeatureItem& item : items) {
        table->begin_row();
        table->append(item.name_raw.toUtf8());
        geometries.push_back(item.geom_wgs84);
        // The size is read before add() pushes, so the rows count 0, 1, 2.
        data->add(std::uint32_t(data->rows.size()), item.name_norm.toUtf8());
    }
    table->finish();
    // Must come before the table is moved away in the next step, as it still asks it for its row
    // count.
    data->finish(table->rows());
    data->attributes = std::move(table);
    data->geometries = std::make_shared<const GeometryStore>(GeometryStore::of_wgs84(geometries));
    data_ = std::move(data);
}

std::size_t FeatureItems::size() const
{
    return data_ ? std::size_t(data_->size()) : 0;
}

QString FeatureItems::name_raw(qsizetype position) const
{
    check_position(position, qsizetype(size()));
    // A missing text gives an empty name, not an error.
    return trim_ws(data_->attributes->text(data_->row(position), data_->name_column).value_or(QString()));
}

QString FeatureItems::name_norm(qsizetype position) const
{
    check_position(position, qsizetype(size()));
    const std::size_t i = std::size_t(position);
    // Skips the NUL after the previous key; the first key has none before it.
    const std::uint32_t begin = i == 0 ? 0 : data_->key_ends[i - 1] + 1;
    return text_of_utf8(QByteArrayView(data_->keys).sliced(begin, data_->key_ends[i] - begin));
}

QByteArrayView FeatureItems::geometry(qsizetype position) const
{
    check_position(position, qsizetype(size()));
    return data_->geometries->wgs84(data_->row(position));
}

FeatureItem FeatureItems::operator[](qsizetype position) const
{
    const QByteArrayView geom = geometry(position);
    // The geometry is not copied: the item's bytes point into the store and are valid only while
    // the store lives. A caller that keeps the item longer needs a deep copy.
    return FeatureItem{name_raw(position), name_norm(position),
                       QByteArray::fromRawData(geom.data(), geom.size())};
}

const QStringList& FeatureItems::attribute_columns() const
{
    // Static because a reference to it is returned.
    static const QStringList none;
    return data_ ? data_->attributes->names : none;
}

std::optional<QString> FeatureItems::attribute_text(qsizetype position, qsizetype column) const
{
    check_position(position, qsizetype(size()));
    return data_->attributes->text(data_->row(position), column);
}

const AttributeTable* FeatureItems::attribute_table() const
{
    return data_ ? data_->attributes.get() : nullptr;
}

qsizetype FeatureItems::name_column() const
{
    return data_ ? data_->name_column : 0;
}

qsizetype FeatureItems::attribute_row(qsizetype position) const
{
    check_position(position, qsizetype(size()));
    return data_->row(position);
}

// Returns the positions in ascending order, each at most once, since the scan moves on to the next
// key after a match.
Positions FeatureItems::find(const QString& key) const
{
    Positions found;
    // Keys are whole characters; half of a surrogate pair is in none of them.
    if (!data_ || key.isEmpty() || !key.isValidUtf16())
        return found;
    const QByteArray needle = key.toUtf8();
    const QByteArray& pool = data_->keys;
    const std::vector<std::uint32_t>& ends = data_->key_ends;
    // UTF-8 keeps code points whole, so a byte match is a match of characters. A match
    // never spans two keys unless a key holds a NUL itself; the bounds test catches that.
    const char* const base = pool.constData();
    const char* const end = base + pool.size();
    const std::string_view pattern(needle.constData(), std::size_t(needle.size()));
    const char* from = base;
    while (from < end) {
        const std::size_t offset = std::string_view(from, std::size_t(end - from)).find(pattern);
        if (offset == std::string_view::npos)
            break;
        const char* const hit = from + offset;
        const auto at = std::uint64_t(hit - base);
        // The first end beyond the hit belongs to the key that holds it. With keys "12" and "123"
        // the ends are 2 and 6; "23" is hit at byte 4, which gives position 1 with its key
        // starting at 3, and 4 + 2 <= 6 confirms the match.
        const auto key_of = std::upper_bound(ends.begin(), ends.end(), std::uint32_t(at));
        if (key_of == ends.end())
            break;
        const std::size_t position = std::size_t(key_of - ends.begin());
        const std::uint64_t key_begin = position == 0 ? 0 : std::uint64_t(ends[position - 1]) + 1;
        if (at >= key_begin && at + std::uint64_t(needle.size()) <= *key_of) {
            found.push_back(qsizetype(position));
            from = base + *key_of + 1;  // on to the next key
        } else {
            // One byte further, not one key, because a proper match may still start within the
            // rejected one.
            from = hit + 1;
        }
    }
    return found;
}

}  // namespace navrik
