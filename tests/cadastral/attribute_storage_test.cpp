// The compact attribute storage must give back every value exactly as GDAL reads
// it: texts of any shape (Hangul, digit runs that are stored packed, long and short,
// with signs and spaces), numbers, dates and absent values, across storage blocks.

#include "cadastral/cadastral_load.h"
#include "support/shapefile_fixture.h"

#include <QDate>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <memory>

using namespace navrik;
using namespace navrik::test;

namespace {

// Texts that stress the storage: digits only (packed), digits with the signs that
// pack too, every length around the packing limit, mixed and Hangul texts.
QString code_text(int i)
{
    switch (i % 9) {
    // The sum has 19 digits and still fits a signed 64-bit integer; row 9 gives
    // "4113510900100000009". It is stored as text here, so all its digits must come back.
    case 0: return QString::number(4113510900100000000LL + i);             // a PNU
    case 1: return QStringLiteral("%1-%2").arg(i % 977).arg(i % 13);      // 123-4
    // Row 2 gives "-2.2e+2", which reads like a number in exponent form but must come back letter
    // for letter.
    case 2: return QStringLiteral("-%1.%2e+%3").arg(i % 50).arg(i % 7).arg(i % 3);
    // Length and digit both follow the row: row 12 gives thirteen times "2", row 30 gives 31
    // zeros. A store that kept such texts as plain numbers would lose the leading zeros and
    // overflow on the long ones.
    case 3: return QString(1 + i % 70, QChar(u'0' + i % 10));             // 1..70 digits
    case 4: return QStringLiteral("%1 %2").arg(i).arg(i % 5);              // inner space
    case 5: return QStringLiteral("%1a").arg(i);                           // not packable
    case 6: return QStringLiteral("산%1-%2임").arg(i % 300).arg(i % 4);
    case 7: return QStringLiteral("7");                                    // one digit
    default: return QString();                                             // left absent
    }
}

// Builds every value from the row index alone, so a reported mismatch can be worked out again by
// hand. The absent values follow different divisors in the different columns: row 0 has a code but
// no N, AREA or DAY, while row 8 lacks only its code.
ShapefileSpec storage_map(int rows)
{
    ShapefileSpec setup;
    setup.text_encoding = TextEncoding::Cp949;
    setup.fields = {{QStringLiteral("CODE"), FieldKind::String, 80},
                    {QStringLiteral("지번")},
                    {QStringLiteral("N"), FieldKind::Integer64},
                    {QStringLiteral("AREA"), FieldKind::Real, 18, 4},
                    {QStringLiteral("DAY"), FieldKind::Date}};
    for (int i = 0; i < rows; ++i) {
        ShapeRow row;
        const QString code = code_text(i);
        row.values.push_back(code.isEmpty() ? FieldValue{} : FieldValue{code});
        row.values.push_back(QStringLiteral("%1-%2대").arg(i / 7).arg(i % 7));
        // Odd rows are negative and even rows large: row 1 gives -97 and row 16998 gives
        // 16998050994, which no longer fits 32 bits. The cast to qint64 must therefore come before
        // the multiplication.
        row.values.push_back(i % 11 == 0 ? FieldValue{} : FieldValue{qint64(i) * (i % 2 ? -97 : 1000003)});
        // Quarters are exact both in binary and in the column's four decimals, so no rounding
        // blurs the later comparison with ==. Row 1 gives -3.25.
        row.values.push_back(i % 13 == 0 ? FieldValue{} : FieldValue{i * 0.25 - 3.5});
        // Days stop at 28, so the date exists in every month; row 1 gives 2001-02-02.
        row.values.push_back(i % 17 == 0 ? FieldValue{} : FieldValue{QDate(2000 + i % 26, 1 + i % 12, 1 + i % 28)});
        row.wkt = square_wkt(200000 + (i % 150) * 12.0, 450000 + (i / 150) * 12.0, 10);
        setup.rows.push_back(row);
    }
    return setup;
}

// GDAL opens the same file on its own and serves as the reference. Its features are walked in step
// with the layer's row index, and every field is first compared for presence and then by value.
// Both encoding keys must give the texts that GDAL gives when told CP949.
TEST(AttributeStorage, EveryValueReadsBackAsGdalReadsItWithCp949)
{
    QTemporaryDir dir;
    const int rows = 17000;  // more than one storage block
    const QString shp = write_shapefile_set(dir.path(), storage_map(rows));

    for (const char* key : {"cp949", "auto"}) {
        SCOPED_TRACE(key);
        CadastralLayer layer = _read_gdf_with_encoding(shp, QString::fromLatin1(key));
        ASSERT_EQ(layer.row_count(), rows);
        ASSERT_EQ(layer.attribute_columns(), (QStringList{"CODE", "지번", "N", "AREA", "DAY"}));

        GDALAllRegister();
        // The option fixes the reference's encoding, so "auto" is measured against a reading that
        // guesses nothing. The list must end with a null pointer.
        const char* const options[] = {"ENCODING=CP949", nullptr};
        std::unique_ptr<GDALDataset> ds(GDALDataset::Open(shp.toUtf8().constData(), GDAL_OF_VECTOR, nullptr,
                                                          options, nullptr));
        ASSERT_TRUE(ds);
        OGRLayer* gdal_layer = ds->GetLayer(0);
        qsizetype r = 0;
        int mismatches = 0;
        for (auto& feature : *gdal_layer) {
            // After ten mismatches the columns are skipped but the features still run on, so the
            // row count checked after the loop stays meaningful.
            for (int c = 0; c < 5 && mismatches < 10; ++c) {
                const std::optional<QString> ours = layer.value_text(r, c);
                if (!feature->IsFieldSetAndNotNull(c)) {
                    if (ours) {
                        ADD_FAILURE() << "row " << r << " column " << c << " should be absent";
                        ++mismatches;
                    }
                    continue;
                }
                if (!ours) {
                    ADD_FAILURE() << "row " << r << " column " << c << " is absent";
                    ++mismatches;
                    continue;
                }
                bool same = false;
                // Texts must match exactly, while integers and reals are parsed first, so their
                // written form is left open. For a real the text must still carry enough digits to
                // parse back to the very same double.
                switch (c) {
                case 0:
                case 1:
                    same = *ours == QString::fromUtf8(feature->GetFieldAsString(c));
                    break;
                case 2:
                    same = ours->toLongLong() == feature->GetFieldAsInteger64(c);
                    break;
                case 3:
                    same = ours->toDouble() == feature->GetFieldAsDouble(c);
                    break;
                default: {
                    int y = 0, m = 0, d = 0, hh = 0, mm = 0, ss = 0, tz = 0;
                    feature->GetFieldAsDateTime(c, &y, &m, &d, &hh, &mm, &ss, &tz);
                    same = *ours == QDate(y, m, d).toString(Qt::ISODate);
                }
                }
                if (!same) {
                    ADD_FAILURE() << "row " << r << " column " << c << ": " << ours->toStdString() << " vs "
                                  << feature->GetFieldAsString(c);
                    ++mismatches;
                }
            }
            ++r;
        }
        EXPECT_EQ(r, rows);

        // The parcel list names its parcels from the same storage.
        const FeatureItems items = _build_items_from_gdf(layer, QStringLiteral("CODE"));
        // Items are packed without gaps while rows are not, so two counters are needed. Row 8 has
        // no code and gives no item, which makes row 9 the item at position 8; its column 1 must
        // still be read from row 9.
        qsizetype position = 0;
        for (qsizetype row = 0; row < rows; ++row) {
            const std::optional<QString> code = layer.value_text(row, 0);
            if (!code || code->trimmed().isEmpty())
                continue;
            ASSERT_LT(position, qsizetype(items.size()));
            ASSERT_EQ(items.name_raw(position), code->trimmed()) << row;
            ASSERT_EQ(items.attribute_text(position, 1), layer.value_text(row, 1)) << row;
            ++position;
        }
        // Catches surplus items after the last named row, which the loop itself would not notice.
        EXPECT_EQ(position, qsizetype(items.size()));
    }
}

}  // namespace
