#include "lotlist/lot_index.h"

#include "cadastral/attribute_table.h"
#include "cadastral/text_decoding.h"
#include "common/whitespace.h"
#include "places/legal_dong_table.h"
#include "places/pnu.h"

#include <algorithm>
#include <array>
#include <memory>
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

// A PNU's parts, read in one pass: nothing unless it is 19 ASCII digits.
struct PnuParts {
    std::uint64_t code = 0;   // the legal dong, 10 digits
    std::uint64_t whole = 0;  // all 19
    std::optional<LotNumber> lot;
};

std::optional<LotNumber> lot_of_pnu(QByteArrayView pnu);

std::optional<PnuParts> pnu_parts(QByteArrayView pnu)
{
    if (pnu.size() != 19)
        return std::nullopt;
    PnuParts parts;
    for (qsizetype i = 0; i < 19; ++i) {
        const char c = pnu[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        parts.whole = parts.whole * 10 + std::uint64_t(c - '0');
        if (i == 9)
            parts.code = parts.whole;
    }
    parts.lot = lot_of_pnu(pnu);
    return parts;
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

    // The lot number of stored name bytes, as parse_lot_number reads their text.
    std::optional<LotNumber> lot(QByteArrayView bytes)
    {
        const Fast fast = parse_fast(bytes);
        if (fast.sure)
            return fast.lot;
        return parse_lot_number((*this)(bytes));
    }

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
    // The usual forms ("123-4대", "산12-3임", "12 전") read straight from the bytes;
    // `sure` is false for anything else, which the text parser then decides.
    struct Fast {
        bool sure = false;
        std::optional<LotNumber> lot;
    };
    enum Kind : std::int8_t { KIND_OTHER = -1, KIND_SAN = 0 };  // 1..28: a category letter

    Fast parse_fast(QByteArrayView b)
    {
        if (!byte_text_)
            return {};
        qsizetype i = 0;
        const qsizetype n = b.size();
        const auto ascii_ws = [&] {
            while (i < n && (b[i] == ' ' || b[i] == '\t'))
                ++i;
        };
        const auto number = [&](std::uint32_t limit, bool& too_large) -> std::optional<std::uint32_t> {
            const qsizetype begin = i;
            std::uint32_t value = 0;
            while (i < n && b[i] >= '0' && b[i] <= '9') {
                value = value * 10 + std::uint32_t(b[i] - '0');
                if (value > limit) {
                    too_large = true;
                    return std::nullopt;
                }
                ++i;
            }
            return i > begin ? std::optional<std::uint32_t>(value) : std::nullopt;
        };
        LotNumber lot;
        ascii_ws();
        if (i < n && static_cast<unsigned char>(b[i]) >= 0x80) {
            if (kind_of_run(b, i) != KIND_SAN)
                return {};
            lot.mountain = true;
            ascii_ws();
        }
        bool too_large = false;
        const std::optional<std::uint32_t> main = number(MAX_MAIN, too_large);
        if (too_large)
            return {true, std::nullopt};
        if (!main)
            return {};
        lot.main = *main;
        const qsizetype after_main = i;
        ascii_ws();
        if (i < n && b[i] == '-') {
            ++i;
            ascii_ws();
            const std::optional<std::uint32_t> sub = number(MAX_SUB, too_large);
            if (!sub)
                return {};
            lot.sub = *sub;
        } else {
            i = after_main;
        }
        ascii_ws();
        if (i < n && static_cast<unsigned char>(b[i]) >= 0x80) {
            const std::int8_t kind = kind_of_run(b, i);
            if (kind <= 0)
                return {};
            lot.category = std::uint8_t(kind);
            ascii_ws();
        }
        if (i != n)
            return {};
        return {true, lot};
    }

    // What the non-ASCII run at `i` is, decoded once per distinct run; moves `i` past it.
    std::int8_t kind_of_run(QByteArrayView b, qsizetype& i)
    {
        const qsizetype begin = i;
        while (i < b.size() && static_cast<unsigned char>(b[i]) >= 0x80)
            i += encoding_ == TextEncoding::Cp949 ? 2 : 1;
        i = std::min(i, b.size());
        const qsizetype size = i - begin;
        if (size > 7)
            return KIND_OTHER;
        std::uint64_t key = std::uint64_t(size) << 56;
        for (qsizetype k = 0; k < size; ++k)
            key |= std::uint64_t(static_cast<unsigned char>(b[begin + k])) << (8 * k);
        // Neighbouring parcels mostly share their letters: two recent runs first.
        for (const auto& [recent_key, recent_kind] : recent_)
            if (recent_key == key)
                return recent_kind;
        const auto found = kinds_.find(key);
        if (found != kinds_.end()) {
            remember(key, found->second);
            return found->second;
        }
        const QString& text = run(b.sliced(begin, size));
        std::int8_t kind = KIND_OTHER;
        if (text == QStringLiteral("산"))
            kind = KIND_SAN;
        else if (text.size() == 1 && land_category(text[0]) != 0)
            kind = std::int8_t(land_category(text[0]));
        kinds_.emplace(key, kind);
        remember(key, kind);
        return kind;
    }

    void remember(std::uint64_t key, std::int8_t kind)
    {
        recent_[1] = recent_[0];
        recent_[0] = {key, kind};
    }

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
    std::unordered_map<std::uint64_t, std::int8_t> kinds_;
    std::pair<std::uint64_t, std::int8_t> recent_[2] = {{0, KIND_OTHER}, {0, KIND_OTHER}};  // size 0: no run
};

// A stable LSD radix sort of (key, position) pairs by key, byte by byte, passing
// over the bytes in which all keys agree: a province's three million parcels sort
// in a fraction of what a comparison sort takes, and positions stay ascending
// within a key.
void radix_sort(std::vector<std::uint32_t>& keys, std::vector<std::uint32_t>& positions)
{
    const std::size_t n = keys.size();
    // All four histograms in one pass; the scratch arrays are written before read.
    std::array<std::array<std::size_t, 257>, 4> count{};
    for (std::uint32_t k : keys)
        for (int b = 0; b < 4; ++b)
            ++count[std::size_t(b)][((k >> (8 * b)) & 0xFF) + 1];
    std::unique_ptr<std::uint32_t[]> keys_tmp(new std::uint32_t[n]);
    std::unique_ptr<std::uint32_t[]> positions_tmp(new std::uint32_t[n]);
    std::uint32_t* from_keys = keys.data();
    std::uint32_t* from_positions = positions.data();
    std::uint32_t* to_keys = keys_tmp.get();
    std::uint32_t* to_positions = positions_tmp.get();
    for (int b = 0; b < 4; ++b) {
        std::array<std::size_t, 257>& c = count[std::size_t(b)];
        if (std::any_of(c.begin(), c.end(), [&](std::size_t v) { return v == n; }))
            continue;
        for (std::size_t d = 1; d < c.size(); ++d)
            c[d] += c[d - 1];
        const int shift = 8 * b;
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t at = c[(from_keys[i] >> shift) & 0xFF]++;
            to_keys[at] = from_keys[i];
            to_positions[at] = from_positions[i];
        }
        std::swap(from_keys, to_keys);
        std::swap(from_positions, to_positions);
    }
    if (from_keys != keys.data()) {
        std::copy(from_keys, from_keys + n, keys.data());
        std::copy(from_positions, from_positions + n, positions.data());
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
    keys_.resize(std::size_t(n));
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
            lot = name_text.lot(bytes.value_or(QByteArrayView()));
            key = lot ? lot_key(*lot) : other_key(items_.name_norm(p));
        };
        // A PNU is 19 digits: anything longer is no PNU and need not be kept.
        char pnu_buffer[20];
        QByteArrayView pnu_bytes;
        const auto take_pnu = [&](std::optional<QByteArrayView> bytes) {
            const QByteArrayView trimmed = bytes ? trim_ascii(*bytes) : QByteArrayView();
            if (trimmed.size() == 19) {
                std::copy(trimmed.begin(), trimmed.end(), pnu_buffer);
                pnu_bytes = QByteArrayView(pnu_buffer, 19);
            }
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
        if (const std::optional<PnuParts> parts = pnu_parts(pnu_bytes)) {
            const std::uint64_t code = parts->code;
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
            const std::optional<LotNumber>& named = parts->lot;
            if (!lot || !named || !named->same_number(*lot)) {
                category |= PNU_DISAGREES;
                odd_pnus_.push_back(parts->whole);
                odd_positions_.push_back(std::uint32_t(p));
            }
        }
        if (has_pnu_)
            dong_[std::size_t(p)] = dong;
        category_[std::size_t(p)] = category;
        keys_[std::size_t(p)] = key;
        positions_[std::size_t(p)] = std::uint32_t(p);
    }

    radix_sort(keys_, positions_);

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
    // A key's entries are few next to the map (one a ri at most for a lot number of
    // the usual form), so a look at each one's legal dong is cheaper than keeping
    // them in order of it.
    for (std::size_t i = begin; i < end; ++i) {
        const std::uint32_t p = positions_[i];
        if (std::binary_search(dongs->begin(), dongs->end(), dong_[p]))
            keep(p);
    }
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
