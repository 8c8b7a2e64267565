/*
 * Indexes a tab-separated code table without copying the names out of it. from_tsv() keeps the
 * whole text in text_ and records the byte offset and length of the name for each code, sorted by
 * code with repeats dropped. name() finds the row by binary search and decodes just that slice.
 * The offsets mean nothing without the text they were taken from, so text_ and rows_ must change
 * together.
 */
#include "places/legal_dong_table.h"

#include "common/error.h"

#include <QFile>

#include <algorithm>

namespace navrik {

namespace {

bool all_digits(QByteArrayView text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

LegalDongTable LegalDongTable::from_tsv(QByteArray utf8)
{
    LegalDongTable table;
    table.text_ = std::move(utf8);
    // The view is taken after the move, so it looks at the bytes the table keeps.
    const QByteArrayView all(table.text_);
    struct Found {
        Row row;
        bool in_force;
    };
    std::vector<Found> found;
    qsizetype at = 0;
    bool header = true;
    while (at < all.size()) {
        qsizetype end = all.indexOf('\n', at);
        if (end < 0)
            end = all.size();
        QByteArrayView line = all.sliced(at, end - at);
        const qsizetype line_begin = at;
        at = end + 1;
        if (line.endsWith('\r'))
            line.chop(1);
        if (header) {
            header = false;
            continue;
        }
        const qsizetype tab1 = line.indexOf('\t');
        // indexOf() gives -1 for a line without a tab, so this test also guarantees the ten bytes
        // that first(10) takes.
        if (tab1 != 10 || !all_digits(line.first(10)))
            continue;
        const qsizetype tab2 = line.indexOf('\t', tab1 + 1);
        const qsizetype name_end = tab2 < 0 ? line.size() : tab2;
        const QByteArrayView status = tab2 < 0 ? QByteArrayView() : line.sliced(tab2 + 1);
        // The offset counts from the start of the text, not of the line: a line beginning at byte
        // 100 has its first tab at 110 and its name from 111.
        const Row row{line.first(10).toULongLong(), std::uint32_t(line_begin + tab1 + 1),
                      std::uint32_t(name_end - tab1 - 1)};
        // A line with no second tab has an empty status and so counts as in force.
        found.push_back({row, status != QByteArrayView("폐지")});
    }
    // By code, rows in force first, so the first of equal codes is the one kept.
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return a.row.code != b.row.code ? a.row.code < b.row.code : a.in_force && !b.in_force;
    });
    for (const Found& f : found)
        if (table.rows_.empty() || table.rows_.back().code != f.row.code)
            table.rows_.push_back(f.row);
    return table;
}

LegalDongTable LegalDongTable::from_file(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(file.errorString());
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Error(file.errorString());
    return from_tsv(std::move(bytes));
}

std::optional<QString> LegalDongTable::name(std::uint64_t code) const
{
    const auto it = std::lower_bound(rows_.begin(), rows_.end(), code,
                                     [](const Row& row, std::uint64_t c) { return row.code < c; });
    if (it == rows_.end() || it->code != code)
        return std::nullopt;
    return QString::fromUtf8(text_.constData() + it->name_begin, it->name_size);
}

}  // namespace navrik
