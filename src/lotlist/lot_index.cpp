#include "lotlist/lot_index.h"

#include "cadastral/attribute_table.h"
#include "cadastral/text_decoding.h"
#include "cadastral/whitespace.h"
#include "preview/legal_dong_table.h"
#include "preview/pnu_address.h"

#include <algorithm>
#include <array>
#include <string>

namespace navrik {

namespace {

// Keys: bit 31 set for a lot number of no lot-number form (the rest is a hash of
// its search key); otherwise bit 30 mountain, bits 14..29 main, bits 0..13 sub.
constexpr std::uint32_t OTHER_KEY = 0x80000000u;
constexpr std::uint8_t PNU_DISAGREES = 0x80;
constexpr std::uint8_t CATEGORY_MASK = 0x7F;

std::uint32_t lot_key(const LotNumber& lot)
{
    return (lot.mountain ? 1u << 30 : 0u) | (lot.main << 14) | lot.sub;
}

std::uint32_t other_key(const QString& key)
{
    return OTHER_KEY | std::uint32_t(qHash(key, 0) & 0x7FFFFFFFu);
}

bool all_digits(QByteArrayView bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::uint64_t digits_value(QByteArrayView digits)
{
    std::uint64_t value = 0;
    for (char c : digits)
        value = value * 10 + std::uint64_t(c - '0');
    return value;
}

// The lot number a PNU names: its 11th digit is 1 (land) or 2 (mountain land).
std::optional<LotNumber> lot_of_pnu(QByteArrayView pnu)
{
    if (pnu[10] != '1' && pnu[10] != '2')
        return std::nullopt;
    LotNumber lot;
    lot.mountain = pnu[10] == '2';
    lot.main = std::uint32_t(digits_value(pnu.sliced(11, 4)));
    lot.sub = std::uint32_t(digits_value(pnu.sliced(15, 4)));
    return lot;
}

QByteArrayView trim_ascii(QByteArrayView bytes)
{
    while (!bytes.isEmpty() && (bytes.front() == ' ' || bytes.front() == '\t'))
        bytes = bytes.sliced(1);
    while (!bytes.isEmpty() && (bytes.back() == ' ' || bytes.back() == '\t'))
        bytes.chop(1);
    return bytes;
}

// Turns stored name values into text without a decoder call per parcel: ASCII
// bytes are taken as they are, and the few distinct non-ASCII runs of a map's lot
// numbers (산 and the category letters) are decoded once each.
class NameText {
public:
    NameText(TextEncoding encoding, bool byte_text) : encoding_(encoding), byte_text_(byte_text) {}

    const QString& operator()(QByteArrayView bytes)
    {
        text_.resize(0);
        qsizetype i = 0;
        while (i < bytes.size()) {
            const auto b = static_cast<unsigned char>(bytes[i]);
            if (b < 0x80 || !byte_text_) {
                text_.append(QChar(char16_t(b)));
                ++i;
                continue;
            }
            // A run of non-ASCII characters; a CP949 trail byte may look like ASCII.
            const qsizetype begin = i;
            while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) >= 0x80)
                i += encoding_ == TextEncoding::Cp949 ? 2 : 1;
            i = std::min(i, bytes.size());
            text_.append(run(bytes.sliced(begin, i - begin)));
        }
        return text_;
    }

private:
    const QString& run(QByteArrayView bytes)
    {
        std::string key(bytes.data(), std::size_t(bytes.size()));
        auto found = runs_.find(key);
        if (found == runs_.end()) {
            std::optional<QString> text = decode_strict(bytes, encoding_);
            found = runs_.emplace(std::move(key), text.value_or(QStringLiteral("\uFFFD"))).first;
        }
        return found->second;
    }

    TextEncoding encoding_;
    bool byte_text_;
    QString text_;
    std::unordered_map<std::string, QString> runs_;
};

// A stable LSD radix sort of (48-bit key, position) pairs by key, byte by byte,
// passing over the bytes in which all keys agree: a province's three million
// parcels sort in a fraction of what a comparison sort takes.
void radix_sort(std::vector<std::uint64_t>& keys, std::vector<std::uint32_t>& positions)
{
    std::vector<std::uint64_t> keys_tmp(keys.size());
    std::vector<std::uint32_t> positions_tmp(positions.size());
    for (int shift = 0; shift < 48; shift += 8) {
        std::array<std::size_t, 257> count{};
        for (std::uint64_t k : keys)
            ++count[((k >> shift) & 0xFF) + 1];
        if (std::any_of(count.begin(), count.end(), [&](std::size_t c) { return c == keys.size(); }))
            continue;
        for (std::size_t b = 1; b < count.size(); ++b)
            count[b] += count[b - 1];
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const std::size_t at = count[(keys[i] >> shift) & 0xFF]++;
            keys_tmp[at] = keys[i];
            positions_tmp[at] = positions[i];
        }
        keys.swap(keys_tmp);
        positions.swap(positions_tmp);
    }
}

}  // namespace

LotIndex::LotIndex(const FeatureItems& items, const LegalDongTable& dongs) : items_(items)
{
    const auto n = qsizetype(items_.size());
    const AttributeTable* table = items_.attribute_table();
    if (n == 0 || !table)
        return;
    const qsizetype name_column = items_.name_column();
    const std::optional<qsizetype> pnu_col = pnu_column(items_.attribute_columns());
    has_pnu_ = pnu_col.has_value();

    NameText name_text(table->encoding, table->is_byte_text(name_column));
    std::vector<std::uint64_t> sort_keys(static_cast<std::size_t>(n));
    positions_.resize(std::size_t(n));
    category_.resize(std::size_t(n));
    if (has_pnu_)
        dong_.resize(std::size_t(n), NO_DONG);

    std::uint64_t last_code = ~std::uint64_t(0);
    DongId last_dong = NO_DONG;
    for (qsizetype p = 0; p < n; ++p) {
        AttributeTable::RowReader reader(*table, items_.attribute_row(p));
        // The two values in column order; the name is parsed before the reader moves on.
        std::optional<LotNumber> lot;
        std::uint32_t key = 0;
        const auto take_name = [&](std::optional<QByteArrayView> bytes) {
            lot = parse_lot_number(name_text(bytes.value_or(QByteArrayView())));
            key = lot ? lot_key(*lot) : other_key(items_.name_norm(p));
        };
        QByteArray pnu_bytes;
        const auto take_pnu = [&](std::optional<QByteArrayView> bytes) {
            if (bytes)
                pnu_bytes = trim_ascii(*bytes).toByteArray();
        };
        if (!has_pnu_) {
            reader.skip(name_column);
            take_name(reader.next());
        } else if (*pnu_col == name_column) {
            reader.skip(name_column);
            const std::optional<QByteArrayView> bytes = reader.next();
            take_pnu(bytes);
            take_name(bytes);
        } else if (name_column < *pnu_col) {
            reader.skip(name_column);
            take_name(reader.next());
            reader.skip(*pnu_col - name_column - 1);
            take_pnu(reader.next());
        } else {
            reader.skip(*pnu_col);
            take_pnu(reader.next());
            reader.skip(name_column - *pnu_col - 1);
            take_name(reader.next());
        }

        std::uint8_t category = lot ? lot->category : 0;
        DongId dong = NO_DONG;
        if (pnu_bytes.size() == 19 && all_digits(pnu_bytes)) {
            const std::uint64_t code = digits_value(QByteArrayView(pnu_bytes).first(10));
            if (code != last_code) {
                last_code = code;
                const auto found = dong_of_code_.find(code);
                if (found != dong_of_code_.end()) {
                    last_dong = found->second;
                } else if (dongs_.size() < NO_DONG) {
                    last_dong = DongId(dongs_.size());
                    dong_of_code_.emplace(code, last_dong);
                    dongs_.push_back({code, {}, {}});
                } else {
                    last_dong = NO_DONG;  // more legal dongs than a country has
                }
            }
            dong = last_dong;
            const std::optional<LotNumber> named = lot_of_pnu(pnu_bytes);
            if (!lot || !named || !named->same_number(*lot)) {
                category |= PNU_DISAGREES;
                odd_pnus_.push_back(digits_value(pnu_bytes));
                odd_positions_.push_back(std::uint32_t(p));
            }
        }
        if (has_pnu_)
            dong_[std::size_t(p)] = dong;
        category_[std::size_t(p)] = category;
        sort_keys[std::size_t(p)] = (std::uint64_t(key) << 16) | dong;
        positions_[std::size_t(p)] = std::uint32_t(p);
    }

    radix_sort(sort_keys, positions_);
    keys_.resize(sort_keys.size());
    for (std::size_t i = 0; i < sort_keys.size(); ++i)
        keys_[i] = std::uint32_t(sort_keys[i] >> 16);
    std::vector<std::uint64_t>().swap(sort_keys);

    if (!odd_pnus_.empty()) {
        // Odd parcels are few (none where the name column is the lot number the
        // PNU names): a comparison sort will do.
        std::vector<std::pair<std::uint64_t, std::uint32_t>> pairs(odd_pnus_.size());
        for (std::size_t i = 0; i < pairs.size(); ++i)
            pairs[i] = {odd_pnus_[i], odd_positions_[i]};
        std::sort(pairs.begin(), pairs.end());
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            odd_pnus_[i] = pairs[i].first;
            odd_positions_[i] = pairs[i].second;
        }
        odd_pnus_.shrink_to_fit();
        odd_positions_.shrink_to_fit();
    }

    QHash<QString, bool> names;
    for (DongId id = 0; id < DongId(dongs_.size()); ++id) {
        Dong& d = dongs_[id];
        const std::optional<QString> name = dongs.name(d.code);
        if (!name)
            continue;
        d.name = *name;
        d.words = d.name.split(QChar(u' '), Qt::SkipEmptyParts);
        if (!d.words.isEmpty())
            dongs_by_last_word_[d.words.back()].push_back(id);
        if (!names.contains(d.name)) {
            names.insert(d.name, true);
            region_names_.append(d.name);
        }
    }
    std::sort(region_names_.begin(), region_names_.end());
}

std::size_t LotIndex::memory_bytes() const
{
    return keys_.capacity() * sizeof(std::uint32_t) + positions_.capacity() * sizeof(std::uint32_t) +
           dong_.capacity() * sizeof(DongId) + category_.capacity() +
           odd_pnus_.capacity() * sizeof(std::uint64_t) + odd_positions_.capacity() * sizeof(std::uint32_t);
}

std::vector<LotIndex::DongId> LotIndex::dongs_of_place(const QStringList& words) const
{
    std::vector<DongId> found;
    if (words.isEmpty())
        return found;
    const auto candidates = dongs_by_last_word_.constFind(words.back());
    if (candidates == dongs_by_last_word_.constEnd())
        return found;
    for (DongId id : *candidates) {
        const QStringList& name = dongs_[id].words;
        if (name.size() < words.size())
            continue;
        if (std::equal(words.begin(), words.end(), name.end() - words.size()))
            found.push_back(id);
    }
    std::sort(found.begin(), found.end());
    return found;
}

std::vector<LotIndex::DongId> LotIndex::dongs_of_region(const QString& name) const
{
    std::vector<DongId> found;
    for (DongId id = 0; id < DongId(dongs_.size()); ++id)
        if (!name.isEmpty() && dongs_[id].name == name)
            found.push_back(id);
    return found;
}

std::pair<std::size_t, std::size_t> LotIndex::key_range(std::uint32_t key) const
{
    const auto range = std::equal_range(keys_.begin(), keys_.end(), key);
    return {std::size_t(range.first - keys_.begin()), std::size_t(range.second - keys_.begin())};
}

Positions LotIndex::find_lot(const LotNumber& lot, const std::vector<DongId>* dongs) const
{
    Positions found;
    if (lot.main > MAX_MAIN || lot.sub > MAX_SUB)
        return found;
    const auto [begin, end] = key_range(lot_key(lot));
    const auto keep = [&](std::uint32_t p) {
        const std::uint8_t c = category_[p] & CATEGORY_MASK;
        if (lot.category == 0 || c == 0 || c == lot.category)
            found.push_back(qsizetype(p));
    };
    if (!dongs || !has_pnu_) {
        for (std::size_t i = begin; i < end; ++i)
            keep(positions_[i]);
        return found;  // positions ascend within one key and dong, and all dongs are NO_DONG
    }
    // Within one key the entries run by legal dong: one search per dong asked for.
    const auto dong_at = [&](std::size_t i) { return dong_[positions_[i]]; };
    for (DongId d : *dongs) {
        std::size_t lo = begin, hi = end;
        while (lo < hi) {
            const std::size_t mid = lo + (hi - lo) / 2;
            if (dong_at(mid) < d)
                lo = mid + 1;
            else
                hi = mid;
        }
        for (std::size_t i = lo; i < end && dong_at(i) == d; ++i)
            keep(positions_[i]);
    }
    std::sort(found.begin(), found.end());
    return found;
}

Positions LotIndex::find_pnu(const QString& pnu) const
{
    Positions found;
    if (!has_pnu_ || pnu.size() != 19)
        return found;
    const QByteArray digits = pnu.toLatin1();
    if (!all_digits(digits))
        return found;
    const auto code = dong_of_code_.find(digits_value(QByteArrayView(digits).first(10)));
    const std::optional<LotNumber> lot = lot_of_pnu(digits);
    if (code != dong_of_code_.end() && lot && lot->main <= MAX_MAIN && lot->sub <= MAX_SUB) {
        const auto [begin, end] = key_range(lot_key(*lot));
        for (std::size_t i = begin; i < end; ++i) {
            const std::uint32_t p = positions_[i];
            if (dong_[p] == code->second && !(category_[p] & PNU_DISAGREES))
                found.push_back(qsizetype(p));
        }
    }
    const auto odd = std::equal_range(odd_pnus_.begin(), odd_pnus_.end(), digits_value(digits));
    for (auto it = odd.first; it != odd.second; ++it)
        found.push_back(qsizetype(odd_positions_[std::size_t(it - odd_pnus_.begin())]));
    std::sort(found.begin(), found.end());
    return found;
}

Positions LotIndex::find_other(const QString& key) const
{
    Positions found;
    if (key.isEmpty())
        return found;
    const auto [begin, end] = key_range(other_key(key));
    for (std::size_t i = begin; i < end; ++i)
        if (items_.name_norm(qsizetype(positions_[i])) == key)
            found.push_back(qsizetype(positions_[i]));
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace navrik
