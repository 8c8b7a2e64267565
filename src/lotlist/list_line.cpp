#include "lotlist/list_line.h"

#include "cadastral/normalize_key.h"
#include "common/whitespace.h"

namespace navrik {

namespace {

bool is_line_break(QChar c)
{
    return c == u'\n' || c == u'\r' || c == u'\u2028' || c == u'\u2029';
}

bool is_cell_separator(QChar c)
{
    return c == u'\t' || c == u',' || c == u';';
}

bool is_ascii_digit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

bool is_blank(QStringView text)
{
    for (QChar c : text)
        if (!is_whitespace(c))
            return false;
    return true;
}

// The first run of exactly 19 digits; longer and shorter runs are no PNU.
QString pnu_in(QStringView line)
{
    qsizetype at = 0;
    while (at < line.size()) {
        if (!is_ascii_digit(line[at])) {
            ++at;
            continue;
        }
        const qsizetype begin = at;
        while (at < line.size() && is_ascii_digit(line[at]))
            ++at;
        if (at - begin == 19)
            return line.sliced(begin, 19).toString();
    }
    return {};
}

QList<QStringView> cells_of(QStringView line)
{
    QList<QStringView> cells;
    qsizetype begin = 0;
    for (qsizetype i = 0; i <= line.size(); ++i) {
        if (i == line.size() || is_cell_separator(line[i])) {
            cells.append(line.sliced(begin, i - begin));
            begin = i + 1;
        }
    }
    return cells;
}

}  // namespace

QStringList list_lines(const QString& text)
{
    QStringList lines;
    qsizetype begin = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !is_line_break(text[i]))
            continue;
        const QStringView line = QStringView(text).sliced(begin, i - begin);
        if (!is_blank(line))
            lines.append(line.toString());
        // CR LF is one break.
        if (i + 1 < text.size() && text[i] == u'\r' && text[i + 1] == u'\n')
            ++i;
        begin = i + 1;
    }
    return lines;
}

ListLine parse_list_line(const QString& line)
{
    ListLine out;
    out.text = line;
    out.pnu = pnu_in(line);
    if (!out.pnu.isEmpty()) {
        out.kind = ListLine::Kind::Pnu;
        return out;
    }
    const QList<QStringView> cells = cells_of(line);
    for (qsizetype i = 0; i < cells.size(); ++i) {
        std::optional<PlacedLot> placed = find_placed_lot(cells[i]);
        if (!placed)
            continue;
        if (placed->lot.category == 0 && i + 1 < cells.size()) {
            const QString next = trim_ws(cells[i + 1].toString());
            if (next.size() == 1)
                placed->lot.category = land_category(next[0]);
        }
        out.kind = ListLine::Kind::Lot;
        out.lot = std::move(*placed);
        return out;
    }
    for (QStringView cell : cells) {
        if (!is_blank(cell)) {
            out.key = normalize_key(cell.toString());
            break;
        }
    }
    return out;
}

}  // namespace navrik
