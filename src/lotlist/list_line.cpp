/*
 * Splits list text into rows and cells and recognises what a row names. list_lines cuts the text
 * at line breaks outside quoted cells, and list_cells cuts one such row into cells. The separators
 * are chosen once from the whole text by cell_separators; list_cells needs that same choice, or
 * its quotes may pair up differently than in list_lines. parse_list_line works without it: it
 * splits at tabs, commas and semicolons alike and gives quotes no meaning.
 */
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
        // The run is consumed whole before its length is tested, so 20 digits are passed over
        // instead of yielding their first 19.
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
    // One step past the end closes the last cell: "a,,b" gives three cells, and an empty line
    // gives one empty cell.
    for (qsizetype i = 0; i <= line.size(); ++i) {
        if (i == line.size() || is_cell_separator(line[i])) {
            cells.append(line.sliced(begin, i - begin));
            begin = i + 1;
        }
    }
    return cells;
}

}  // namespace

CellSeparators cell_separators(QStringView text)
{
    return text.contains(u'\t') ? CellSeparators::Tabs : CellSeparators::CommasAndSemicolons;
}

namespace {

bool separates(QChar c, CellSeparators separators)
{
    return separators == CellSeparators::Tabs ? c == u'\t' : c == u',' || c == u';';
}

// Where the quoted cell opened at `open` ends (just past its closing quote), or -1
// when no closing quote follows: the opening one is then an ordinary character.
qsizetype quoted_end(QStringView text, qsizetype open)
{
    for (qsizetype i = open + 1; i < text.size(); ++i) {
        if (text[i] != u'"')
            continue;
        // A doubled quote is content, so both are skipped. In `"a""b"` opened at 0, the pair at 2
        // and 3 is passed, the quote at 5 closes, and 6 is returned.
        if (i + 1 < text.size() && text[i + 1] == u'"') {
            ++i;
            continue;
        }
        return i + 1;
    }
    return -1;
}

}  // namespace

QStringList list_lines(const QString& text)
{
    const CellSeparators separators = cell_separators(text);
    QStringList lines;
    qsizetype begin = 0;
    bool cell_start = true;
    // Once a quote is left open, no later one can close (the rest would be one
    // cell): quotes are then read as written, and the scan stays linear.
    bool quotes = true;
    // The step at text.size() ends the last row, which may have no line break.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !is_line_break(text[i])) {
            const QChar c = text[i];
            if (c == u'"' && cell_start && quotes) {
                const qsizetype end = quoted_end(text, i);
                if (end > 0) {
                    // The loop's own `++i` then lands just past the closing quote, so line breaks
                    // inside the cell end no row.
                    i = end - 1;
                    cell_start = false;
                    continue;
                }
                quotes = false;
            }
            if (separates(c, separators))
                cell_start = true;
            else if (!is_whitespace(c))
                cell_start = false;
            continue;
        }
        const QStringView line = QStringView(text).sliced(begin, i - begin);
        if (!is_blank(line))
            lines.append(line.toString());
        // CR LF is one break.
        if (i + 1 < text.size() && text[i] == u'\r' && text[i + 1] == u'\n')
            ++i;
        begin = i + 1;
        cell_start = true;
    }
    return lines;
}

QStringList list_cells(QStringView line, CellSeparators separators)
{
    QStringList cells;
    QString cell;
    bool cell_start = true;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == u'"' && cell_start) {
            const qsizetype end = quoted_end(line, i);
            // The length end - i - 2 leaves out both outer quotes: for `"a""b"` at 0, end is 6 and
            // the four characters between them become `a"b`.
            if (end > 0) {
                // Spaces before the quote are not the cell's; text after the closing
                // quote is, as spreadsheets read it.
                cell = line.sliced(i + 1, end - i - 2).toString().replace(QStringLiteral("\"\""), QStringLiteral("\""));
                i = end - 1;
                cell_start = false;
                continue;
            }
        }
        if (separates(c, separators)) {
            cells.append(cell);
            cell.clear();
            cell_start = true;
            continue;
        }
        cell.append(c);
        if (!is_whitespace(c))
            cell_start = false;
    }
    // The last cell has no separator after it, so it is added here; "a," therefore gives "a" and
    // an empty cell.
    cells.append(cell);
    return cells;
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
        // The neighbour is consulted only when the lot number has no category of its own. If its
        // single character is no category letter, the category stays 0.
        if (placed->lot.category == 0 && i + 1 < cells.size()) {
            const QString next = trim_ws(cells[i + 1].toString());
            if (next.size() == 1)
                placed->lot.category = land_category(next[0]);
        }
        out.kind = ListLine::Kind::Lot;
        out.lot = std::move(*placed);
        return out;
    }
    // Reached only when no cell gave a lot number. On a line of blank cells the key stays empty.
    for (QStringView cell : cells) {
        if (!is_blank(cell)) {
            out.key = normalize_key(cell.toString());
            break;
        }
    }
    return out;
}

}  // namespace navrik
