// The legal-dong table and the address a PNU gives.

#include "common/error.h"
#include "places/legal_dong_table.h"
#include "places/pnu.h"

#include <gtest/gtest.h>

namespace navrik {
namespace {

// These tests cover two steps: loading legal-dong names by ten-digit code, and turning a 19-digit
// PNU into an address through that table. The same small table serves the parsing test and the
// address cases, so changing a row can affect both. Separate checks cover the file in the source
// tree and the search for a PNU column among field names.
const QByteArray TABLE =
    "법정동코드\t법정동명\t폐지여부\r\n"
    "4113510900\t경기도 성남시 분당구 정자동\t존재\r\n"
    "4729025321\t경상북도 경산시 하양읍 대곡리\t존재\n"
    "1111010100\t서울특별시 종로구 옛이름\t폐지\n"
    "1111010100\t서울특별시 종로구 청운동\t존재\n"
    "111101010\t짧은 코드\t존재\n"
    "11110101AB\t숫자 아님\t존재\n"
    "\n"
    "5011025021\t제주특별자치도 제주시 애월읍 하귀리\t폐지\n";

TEST(LegalDongTable, ReadsCodesAndPrefersTheRowInForce)
{
    const LegalDongTable table = LegalDongTable::from_tsv(TABLE);
    // Seven filled rows leave four codes: two are malformed and 1111010100 appears twice.
    EXPECT_EQ(table.size(), 4u);
    EXPECT_EQ(table.name(4113510900), QStringLiteral("경기도 성남시 분당구 정자동"));
    EXPECT_EQ(table.name(1111010100), QStringLiteral("서울특별시 종로구 청운동"));
    // Abolished codes stay: older maps carry them.
    EXPECT_EQ(table.name(5011025021), QStringLiteral("제주특별자치도 제주시 애월읍 하귀리"));
    EXPECT_EQ(table.name(111101010), std::nullopt);
    EXPECT_EQ(table.name(4113510901), std::nullopt);
}

// The copy the program ships is the published table, whole.
TEST(LegalDongTable, TheShippedCopyIsWhole)
{
    const LegalDongTable table =
        LegalDongTable::from_file(QStringLiteral(NAVRIK_SOURCE_DIR "/resources/legal-dong-codes.tsv"));
    // An exact count, so replacing the table with one of another size means changing this number
    // too.
    EXPECT_EQ(table.size(), 50099u);
    EXPECT_EQ(table.name(1100000000), QStringLiteral("서울특별시"));
    EXPECT_EQ(table.name(1111010100), QStringLiteral("서울특별시 종로구 청운동"));
    EXPECT_THROW(LegalDongTable::from_file(QStringLiteral("/nonexistent/legal-dong-codes.tsv")), Error);
}

TEST(PnuAddress, Table)
{
    const LegalDongTable table = LegalDongTable::from_tsv(TABLE);
    // 4113510900 1 0063 0004 splits into dong code, land kind, main and sub number. Leading zeros
    // go, giving 63-4, and a sub number of 0000 drops the dash as well.
    const struct {
        const char* pnu;
        std::optional<QString> address;
    } cases[] = {
        {"4113510900100630004", QStringLiteral("경기도 성남시 분당구 정자동 63-4")},
        {"4113510900200630004", QStringLiteral("경기도 성남시 분당구 정자동 산 63-4")},      // land kind 2
        {"4729025321200120000", QStringLiteral("경상북도 경산시 하양읍 대곡리 산 12")},        // sub 0000
        {"4729025321112340567", QStringLiteral("경상북도 경산시 하양읍 대곡리 1234-567")},
        {"4729025321300010001", QStringLiteral("경상북도 경산시 하양읍 대곡리 1-1")},          // kind 3: no 산
        {"9999999999100010000", QStringLiteral("9999999999 1")},                              // unknown code
        {" 4113510900100630004 ", QStringLiteral("경기도 성남시 분당구 정자동 63-4")},        // padded
        {"411351090010063000", std::nullopt},    // 18 digits
        {"41135109001006300041", std::nullopt},  // 20 digits
        {"41135109001006300 4", std::nullopt},
        {"4113510900-00630004", std::nullopt},
        {"４１１３５１０９００１００６３０００４", std::nullopt},  // full-width digits
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pnu);
        const QString pnu = QString::fromUtf8(c.pnu);
        // The district needs no table, so the unknown 9999999999 still yields 99999. Below,
        // first(5) runs only when an address is expected, since the empty case has no five
        // characters to take.
        EXPECT_EQ(pnu_address(table, pnu), c.address);
        // A PNU that gives an address names its district with its first five digits.
        EXPECT_EQ(pnu_district(pnu), c.address ? std::optional<int>(pnu.trimmed().first(5).toInt()) : std::nullopt);
    }
    // With an empty table the raw code takes the name's place and the lot number is still read.
    EXPECT_EQ(pnu_address(LegalDongTable(), QStringLiteral("4113510900100630004")),
              QStringLiteral("4113510900 63-4"));
}

TEST(PnuAddress, ColumnNamedPnu)
{
    // The result is a zero-based index, and the first match wins over the later "pnu".
    EXPECT_EQ(pnu_column({"JIBUN", "PNU", "pnu"}), 1);
    EXPECT_EQ(pnu_column({"JIBUN", "pnu"}), 1);
    // Only all-capital or all-small spelling counts; "Pnu" and longer names containing PNU do not.
    EXPECT_EQ(pnu_column({"Pnu", "PNU_CODE", "A_PNU"}), std::nullopt);
    EXPECT_EQ(pnu_column({}), std::nullopt);
}

}  // namespace
}  // namespace navrik
