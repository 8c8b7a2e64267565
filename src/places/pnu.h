#pragma once

// A parcel's PNU (필지고유번호): 19 digits, the 10-digit legal-dong code (its first five
// digits name the 시군구), the land kind (2 = mountain land, "산"), a 4-digit main and
// a 4-digit sub number.

#include "places/legal_dong_table.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace navrik {

// "{legal-dong name} [산 ]{main}[-{sub}]", e.g. "경기도 성남시 분당구 정자동 63-4";
// the code itself stands for a name the table lacks. Nothing unless `pnu`, trimmed,
// is 19 ASCII digits.
std::optional<QString> pnu_address(const LegalDongTable& table, const QString& pnu);

// The 5-digit 시군구 code a PNU begins with; nothing unless `pnu`, trimmed, is 19 ASCII
// digits.
std::optional<int> pnu_district(const QString& pnu);

// The first attribute column named exactly "PNU" or "pnu".
std::optional<qsizetype> pnu_column(const QStringList& columns);

}  // namespace navrik
