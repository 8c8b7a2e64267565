/*
 * Turns a 19-digit parcel number into a readable address or its district code. Both functions pass
 * the text through pnu_digits() first, so the fixed slices they take are within bounds and hold
 * only digits. pnu_column() finds the column such numbers are read from.
 */
#include "places/pnu.h"

#include "common/whitespace.h"

#include <algorithm>

namespace navrik {

namespace {

// The 19 digits of a PNU, or nothing.
std::optional<QString> pnu_digits(const QString& pnu)
{
    const QString digits = trim_ws(pnu);
    // Compared with '0' and '9' because QChar::isDigit() would also accept the digits of other
    // scripts.
    if (digits.size() != 19 ||
        !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    return digits;
}

}  // namespace

std::optional<QString> pnu_address(const LegalDongTable& table, const QString& pnu)
{
    const std::optional<QString> valid = pnu_digits(pnu);
    if (!valid)
        return std::nullopt;
    const QString& digits = *valid;
    const QString code = digits.first(10);
    QString address = table.name(code.toULongLong()).value_or(code);
    address += u' ';
    if (digits[10] == u'2')
        address += QStringLiteral("산 ");
    // toInt() drops the leading zeros: "0063" and "0004" become "63-4", while a sub number of
    // "0000" adds no dash.
    address += QString::number(digits.sliced(11, 4).toInt());
    const int sub = digits.sliced(15, 4).toInt();
    if (sub != 0)
        address += u'-' + QString::number(sub);
    return address;
}

std::optional<int> pnu_district(const QString& pnu)
{
    const std::optional<QString> digits = pnu_digits(pnu);
    return digits ? std::optional<int>(digits->first(5).toInt()) : std::nullopt;
}

std::optional<qsizetype> pnu_column(const QStringList& columns)
{
    for (qsizetype i = 0; i < columns.size(); ++i)
        if (columns[i] == QStringLiteral("PNU") || columns[i] == QStringLiteral("pnu"))
            return i;
    return std::nullopt;
}

}  // namespace navrik
