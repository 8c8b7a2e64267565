#pragma once

// A lot number (지번) taken apart: mountain land (산) or not, main and sub number,
// and the land-category letter (지목) that maps often write behind it. Two lot
// numbers are the same parcel number only when all three numbers agree; "12-3",
// "1-23" and "123" share a search key but never a LotNumber.

#include <QChar>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <optional>

namespace navrik {

struct LotNumber {
    bool mountain = false;
    std::uint32_t main = 0;
    std::uint32_t sub = 0;   // 0: none ("12" and "12-0" are one lot number)
    std::uint8_t category = 0;  // 0: none, else 1 + index into LAND_CATEGORIES

    bool same_number(const LotNumber& other) const
    {
        return mountain == other.mountain && main == other.main && sub == other.sub;
    }
};

// The 28 land-category letters, in the order of the cadastral law.
extern const char16_t LAND_CATEGORIES[28];

// 1 + the index of `c` in LAND_CATEGORIES, or 0 when it is no category letter.
std::uint8_t land_category(QChar c);

// The category of a 지목 cell: its letter or its full name ("임야", "공장용지",
// "대지" for 대); 0 for anything else.
std::uint8_t land_category_of(QStringView text);

// Larger numbers do not occur in Korean lot numbers (a PNU has four digits for
// each); a text with larger ones is not read as a lot number.
constexpr std::uint32_t MAX_MAIN = 0xFFFF;
constexpr std::uint32_t MAX_SUB = 0x3FFF;

// The whole of `text` (surrounding whitespace allowed) as one lot number: optional
// "산" (a space may follow), the main number, optional dash (any of the four dash
// characters of the lot-number key) with the sub number, optional category letter
// right behind or after whitespace, optional "번지". Nothing when the text has
// any other form.
std::optional<LotNumber> parse_lot_number(QStringView text);

// A lot number with the words in front of it, as a line of a list gives it:
// "가평읍 읍내리 123-4" has the place {"가평읍", "읍내리"}.
struct PlacedLot {
    QStringList place;
    LotNumber lot;
};

// The whitespace-separated words of `text`.
QStringList words_of(QStringView text);

// The first whitespace-separated tail of `text` that is a lot number, with the
// words before it; nothing when no tail is one.
std::optional<PlacedLot> find_placed_lot(QStringView text);

}  // namespace navrik
