// The compact attribute storage on arbitrary values: every value comes back with
// exactly the bytes appended (packed or not, short or long, absent or empty),
// across blocks and whatever the row comes before it.

#include "fuzz_check.h"

#include "cadastral/attribute_table.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <optional>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const int columns = in.ConsumeIntegralInRange(0, 6);
    // Small blocks are not configurable; many short rows reach the second block.
    const int repeat = in.ConsumeIntegralInRange(1, 3);
    std::vector<std::optional<std::string>> values;
    while (in.remaining_bytes() > 0 && values.size() < 4096) {
        if (in.ConsumeIntegralInRange(0, 7) == 0)
            values.emplace_back(std::nullopt);
        else
            values.emplace_back(in.ConsumeRandomLengthString(200));
    }

    navrik::AttributeTable table;
    table.set_kinds(std::vector<navrik::AttributeTable::Kind>(std::size_t(columns), navrik::AttributeTable::Kind::Text));
    table.expect(0, 0);
    std::size_t next = 0;
    const auto value_at = [&](std::size_t i) -> const std::optional<std::string>& {
        static const std::optional<std::string> none;
        return values.empty() ? none : values[i % values.size()];
    };
    const std::size_t rows = columns == 0 ? 10 : (values.size() * std::size_t(repeat)) / std::size_t(columns) + 1;
    for (std::size_t r = 0; r < rows; ++r) {
        table.begin_row();
        for (int c = 0; c < columns; ++c) {
            const auto& v = value_at(next++);
            if (v)
                table.append(QByteArrayView(v->data(), qsizetype(v->size())));
            else
                table.append_absent();
        }
    }
    table.finish();
    FUZZ_CHECK(table.rows() == qsizetype(rows), "row count");

    next = 0;
    for (std::size_t r = 0; r < rows; ++r) {
        navrik::AttributeTable::RowReader reader(table, qsizetype(r));
        for (int c = 0; c < columns; ++c) {
            const auto& want = value_at(next++);
            const std::optional<QByteArrayView> got = reader.next();
            FUZZ_CHECK(got.has_value() == want.has_value(), QStringLiteral("presence at row %1").arg(r));
            if (want)
                FUZZ_CHECK(*got == QByteArrayView(want->data(), qsizetype(want->size())),
                           QStringLiteral("bytes at row %1 column %2").arg(r).arg(c));
        }
    }
    return 0;
}
