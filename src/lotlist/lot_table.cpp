/*
 * Reads a pasted text or a workbook sheet into a table of cells, gives its columns roles, and
 * turns its rows into ListLines. Both read_lot_table overloads trim and fold the cells, drop blank
 * rows and decide whether the first row is a header; only the workbook one records cell kinds.
 * read_table_rows then either reads each row as a whole, when no column can identify a parcel, or
 * puts the line together from the columns by role. cell_damage keeps values that a spreadsheet has
 * altered from being taken for lot numbers.
 */
#include "lotlist/lot_table.h"

#include "cadastral/normalize_key.h"
#include "common/whitespace.h"

#include <QRegularExpression>
#include <array>
#include <cmath>

namespace navrik {

namespace {

// Korean input methods write digits and dashes full-width (１２－１) at a keystroke.
QString fold_width(QString text)
{
    for (QChar& c : text) {
        const char16_t u = c.unicode();
        // The full-width digits stand in the same order as the ASCII ones, so the offset carries
        // over: U+FF11 becomes '1'. Only the full-width hyphen is folded; the other dashes are
        // left for the lot-number parser.
        if (u >= u'\uFF10' && u <= u'\uFF19')
            c = QChar(char16_t(u'0' + (u - u'\uFF10')));
        else if (u == u'\uFF0D')
            c = QChar(u'-');
    }
    return text;
}

bool has_digit(const QString& text)
{
    for (QChar c : text)
        if (c.isDigit())
            return true;
    return false;
}

}  // namespace

namespace {

// The first row names the columns when no cell of it holds a digit and it has two
// cells or more, or one that names a column role.
bool first_row_names_columns(const LotTable& table)
{
    if (table.rows.empty())
        return false;
    const QStringList& first = table.rows.front().cells;
    qsizetype filled = 0;
    bool digits = false;
    bool named = false;
    for (const QString& cell : first) {
        filled += cell.isEmpty() ? 0 : 1;
        digits = digits || has_digit(cell);
        named = named || header_role(cell) != ColumnRole::None;
    }
    // "소재지" and "지번" side by side make a header, and so does "지번" alone, since it names a role.
    // "읍내리" alone does not, and a single digit anywhere makes the row data.
    return !digits && (filled >= 2 || named);
}

QString quoted_cell(const QString& cell)
{
    // A cell that begins with a quote is quoted as well, since it would otherwise look like the
    // start of a quoted cell.
    if (!cell.contains(u'\t') && !cell.contains(u'\n') && !cell.contains(u'\r') && !cell.startsWith(u'"'))
        return cell;
    // Quotes inside are doubled, so that the closing one can be told apart: a"b with a tab in it
    // becomes "a""b" around the same tab.
    return u'"' + QString(cell).replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
}

QString sheet_line(const std::vector<WorkbookCell>& cells)
{
    QStringList texts;
    for (const WorkbookCell& cell : cells)
        texts << quoted_cell(cell.text);
    return texts.join(u'\t');
}

}  // namespace

LotTable read_lot_table(const QString& text)
{
    LotTable table;
    const CellSeparators separators = cell_separators(text);
    for (QString& line : list_lines(text)) {
        QStringList cells = list_cells(line, separators);
        bool blank = true;
        for (QString& cell : cells) {
            cell = fold_width(trim_ws(cell));
            blank = blank && cell.isEmpty();
        }
        if (blank)
            continue;  // a row of empty cells, as spreadsheets copy them
        // Taken before the cells are moved into the row on the next line. The widest row sets the
        // column count, so single rows may be shorter.
        table.columns = std::max(table.columns, cells.size());
        // The kinds stay empty for text, which is how read_whole_row tells such a row from a
        // workbook's.
        table.rows.push_back({std::move(line), std::move(cells), {}});
    }
    table.header = first_row_names_columns(table);
    return table;
}

LotTable read_lot_table(const WorkbookSheet& sheet)
{
    LotTable table;
    table.rows.reserve(sheet.rows.size());
    for (const std::vector<WorkbookCell>& cells : sheet.rows) {
        LotTable::Row row;
        // The row's text keeps the cells as the sheet has them, while row.cells gets the trimmed
        // and folded form that is matched.
        row.text = sheet_line(cells);
        row.cells.reserve(qsizetype(cells.size()));
        row.kinds.reserve(cells.size());
        bool blank = true;
        for (const WorkbookCell& cell : cells) {
            row.cells << fold_width(trim_ws(cell.text));
            // Pushed together with the cell so that both lists have the same length, blank cells
            // included.
            row.kinds.push_back(cell.kind);
            blank = blank && row.cells.back().isEmpty();
        }
        if (blank)
            continue;
        table.columns = std::max(table.columns, row.cells.size());
        table.rows.push_back(std::move(row));
    }
    table.header = first_row_names_columns(table);
    return table;
}

QString sheet_text(const WorkbookSheet& sheet)
{
    QStringList lines;
    lines.reserve(qsizetype(sheet.rows.size()));
    // Blank rows are kept here, unlike in read_lot_table, so line numbers of this text follow the
    // sheet's rows and not the table's.
    for (const std::vector<WorkbookCell>& cells : sheet.rows)
        lines << sheet_line(cells);
    return lines.join(u'\n');
}

namespace {

// A 19-digit number as a spreadsheet shows it in General format: 4.18203E+18.
bool pnu_exponent_text(const QString& text)
{
    // The exponent has to be 18, which is what a number of 19 digits has: "4.18203E+18" and
    // "4E+18" match, "4.18203E+17" does not.
    static const QRegularExpression SHAPE(QStringLiteral(R"(^[1-9](?:\.[0-9]+)?[eE]\+18$)"));
    return SHAPE.match(text).hasMatch();
}

}  // namespace

bool cell_is_date(const LotTable::Row& row, qsizetype column)
{
    if (column < 0 || column >= row.cells.size())
        return false;
    const CellKind kind = row.kind(column);
    // Text cells are tested by their form as well, because a date may also arrive as plain text.
    return kind == CellKind::Date || (kind == CellKind::Text && spreadsheet_date_text(row.cells[column]));
}

// `column` must lie within the row, as the cell is read without a check; read_table_rows guards
// this with its own lambda.
NumberDamage cell_damage(const LotTable::Row& row, qsizetype column)
{
    switch (row.kind(column)) {
    case CellKind::Text: {
        const QString& text = row.cells[column];
        if (pnu_exponent_text(text))
            return NumberDamage::PnuDigits;
        return spreadsheet_date_text(text) ? NumberDamage::NotLot : NumberDamage::None;
    }
    case CellKind::Date:
        return NumberDamage::NotLot;
    case CellKind::Number:
        break;
    }
    const QString& text = row.cells[column];
    bool whole = false;
    text.toLongLong(&whole);
    // A double keeps any whole number of up to 15 digits exactly, so such a cell still has the
    // digits that were entered. Longer ones may have been rounded.
    if (whole && text.size() <= 15)
        return NumberDamage::None;  // 123 is what was typed
    bool ok = false;
    const double value = std::fabs(text.toDouble(&ok));
    // From 1e18 up to but not including 1e19 a number has 19 digits, the length of a PNU. A
    // shorter or longer one that got this far, or a fraction such as 12.5, is NotLot.
    if (ok && value >= 1e18 && value < 1e19)
        return NumberDamage::PnuDigits;
    return NumberDamage::NotLot;
}

QString column_role_name(ColumnRole role)
{
    // In the order of ColumnRole.
    static const char16_t* const NAMES[COLUMN_ROLE_COUNT] = {u"무시", u"소재지", u"지번", u"산",
                                                             u"본번", u"부번",   u"지목", u"PNU"};
    return QString::fromUtf16(NAMES[std::size_t(role)]);
}

ColumnRole header_role(QStringView cell)
{
    // "면적(㎡)", "지 번", "PNU": brackets, spaces and letter case set aside.
    QString name;
    int depth = 0;
    for (QChar c : cell) {
        // Everything within brackets is dropped, nested ones too, and an opening bracket that is
        // never closed hides the rest. A closing bracket without an opening one is kept as a
        // character, so "지번)" matches no name.
        if (c == u'(' || c == u'[')
            ++depth;
        else if ((c == u')' || c == u']') && depth > 0)
            --depth;
        else if (depth == 0 && !is_whitespace(c))
            name.append(c);
    }
    // The names below are compared in folded case, so Latin ones must be entered in lower case,
    // like "pnu".
    name = name.toCaseFolded();
    static const struct {
        const char16_t* name;
        ColumnRole role;
    } NAMES[] = {
        {u"소재지", ColumnRole::Place},   {u"주소", ColumnRole::Place},       {u"법정동", ColumnRole::Place},
        {u"법정동명", ColumnRole::Place}, {u"동리", ColumnRole::Place},       {u"리", ColumnRole::Place},
        {u"동", ColumnRole::Place},       {u"읍면동", ColumnRole::Place},     {u"읍면", ColumnRole::Place},
        {u"시군구", ColumnRole::Place},   {u"지역", ColumnRole::Place},       {u"위치", ColumnRole::Place},
        {u"지번", ColumnRole::Lot},       {u"번지", ColumnRole::Lot},         {u"산", ColumnRole::Mountain},
        {u"구분", ColumnRole::Mountain},  {u"임야", ColumnRole::Mountain},    {u"본번", ColumnRole::Main},
        {u"부번", ColumnRole::Sub},       {u"지목", ColumnRole::Category},    {u"pnu", ColumnRole::Pnu},
        {u"고유번호", ColumnRole::Pnu},   {u"필지고유번호", ColumnRole::Pnu},
    };
    // The whole name must agree; a heading that merely contains one of these gets no role.
    for (const auto& entry : NAMES)
        if (name == QStringView(entry.name))
            return entry.role;
    return ColumnRole::None;
}

bool has_key_column(const ColumnRoles& roles)
{
    // A sub number, a place, 산 or a category alone does not identify a parcel, so those roles do
    // not count.
    for (ColumnRole role : roles)
        if (role == ColumnRole::Lot || role == ColumnRole::Main || role == ColumnRole::Pnu)
            return true;
    return false;
}

ColumnRoles with_role(ColumnRoles roles, qsizetype column, ColumnRole role)
{
    if (column < 0 || column >= qsizetype(roles.size()))
        return roles;
    // A role other than None and Place stands in one column at most, and a whole lot number
    // excludes its split form. Setting column 0 of {Place, Main, Sub} to Lot gives {Lot, None,
    // None}; setting Main later clears Lot again.
    const auto displaces = [role](ColumnRole other) {
        if (role == ColumnRole::None || role == ColumnRole::Place)
            return false;
        if (other == role)
            return true;
        if (role == ColumnRole::Lot)
            return other == ColumnRole::Main || other == ColumnRole::Sub;
        if (role == ColumnRole::Main || role == ColumnRole::Sub)
            return other == ColumnRole::Lot;
        return false;
    };
    // Clearing comes before setting, or the loop would wipe out the role just given to `column`.
    for (ColumnRole& other : roles)
        if (displaces(other))
            other = ColumnRole::None;
    roles[std::size_t(column)] = role;
    return roles;
}

QString columns_text(const ColumnRoles& roles)
{
    if (!has_key_column(roles))
        return QStringLiteral("열: 지번 열 없음 (줄마다 지번을 찾음)");
    QStringList taken;
    // Columns are shown counting from 1: a Lot role at index 1 reads "지번 = 2열".
    for (std::size_t c = 0; c < roles.size(); ++c)
        if (roles[c] != ColumnRole::None)
            taken << QStringLiteral("%1 = %2열").arg(column_role_name(roles[c])).arg(c + 1);
    return QStringLiteral("열: ") + taken.join(QStringLiteral(", "));
}

namespace {

// The columns of each role; -1 where none. Where a role stands twice, the first.
class RoleColumns {
public:
    explicit RoleColumns(const ColumnRoles& roles)
    {
        first_.fill(-1);
        for (qsizetype c = 0; c < qsizetype(roles.size()); ++c) {
            const ColumnRole role = roles[std::size_t(c)];
            // Place columns are all kept, in table order, because an address may be spread over
            // several. first_ therefore stays -1 for Place, and callers have to use places().
            if (role == ColumnRole::Place)
                places_.push_back(c);
            else if (first_[std::size_t(role)] < 0)
                first_[std::size_t(role)] = c;
        }
    }

    qsizetype operator[](ColumnRole role) const { return first_[std::size_t(role)]; }
    const std::vector<qsizetype>& places() const { return places_; }

private:
    std::array<qsizetype, COLUMN_ROLE_COUNT> first_;
    std::vector<qsizetype> places_;
};

// A place cell's words; an address that ends with the lot number ("가평읍 읍내리
// 12-3") gives the words before it.
QStringList place_words(const QString& cell)
{
    // A cell that is nothing but a lot number has no words before it and falls through to
    // words_of.
    if (const std::optional<PlacedLot> placed = find_placed_lot(cell); placed && !placed->place.isEmpty())
        return placed->place;
    return words_of(cell);
}

// 산 as registers mark it: the word, 임야 (the forest register) or the PNU's 2.
bool marks_mountain(const QString& cell)
{
    return cell == u"산" || cell == u"임야" || cell == u"2";
}

bool all_ascii_digits(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (c.unicode() < u'0' || c.unicode() > u'9')
            return false;
    return true;
}

// Main and sub number from their columns; an empty sub cell is no sub number.
ListLine read_main_sub(const QString& main, const QString& sub)
{
    ListLine line;
    std::optional<LotNumber> lot = parse_lot_number(main);
    if (lot && !sub.isEmpty()) {
        const std::optional<LotNumber> number = parse_lot_number(sub);
        // The sub cell goes through the lot-number parser, so its value arrives as `main`, which
        // may be as large as MAX_MAIN; the limit of a sub number has to be checked separately. The
        // digit test turns away forms such as "산3" or "3대" that the parser would accept.
        const bool plain = all_ascii_digits(sub) && number && number->main <= MAX_SUB;
        // A main cell that already has a sub number contradicts the sub column: "12-3" beside "4"
        // is no lot number, while "산12" beside "3" gives 산12-3.
        if (plain && lot->sub == 0)
            lot->sub = number->main;
        else
            lot.reset();
    }
    if (lot) {
        line.kind = ListLine::Kind::Lot;
        line.lot.lot = *lot;
    } else {
        // The key comes from the main cell alone; the sub cell is not part of it.
        line.key = normalize_key(main);
    }
    return line;
}

// A row of a plain list: the line as it is, or, from a workbook, its cells without
// those a spreadsheet changed.
ListLine read_whole_row(const LotTable::Row& row)
{
    ListLine line;
    if (row.kinds.empty()) {
        // row.text is the line as written, so it has to be folded here; the folded cells are not
        // used for a plain text row.
        line = parse_list_line(fold_width(row.text));
    } else {
        QStringList kept;
        NumberDamage damage = NumberDamage::None;
        bool any_kept = false;
        for (qsizetype c = 0; c < row.cells.size(); ++c) {
            const NumberDamage d = cell_damage(row, c);
            if (d == NumberDamage::None) {
                kept << row.cells[c];
                any_kept = any_kept || !row.cells[c].isEmpty();
            } else {
                // An empty cell stands in for the changed one, so the cells after it keep their
                // place between the tabs.
                kept << QString();
                // PnuDigits is not overwritten by a later NotLot, since it has a message of its
                // own for the user.
                if (damage != NumberDamage::PnuDigits)
                    damage = d;
            }
        }
        // One usable cell is enough to read the row: a date beside "12-3" is passed over and the
        // damage noted for it is dropped. Only a row with nothing else left reports damage.
        if (any_kept)
            line = parse_list_line(kept.join(u'\t'));
        else
            line.damage = damage;
    }
    line.text = row.text;
    return line;
}

}  // namespace

std::vector<ListLine> read_table_rows(const LotTable& table, const ColumnRoles& roles)
{
    std::vector<ListLine> lines;
    const std::size_t first = table.first_data_row();
    lines.reserve(table.rows.size() - first);
    // Without a column that can identify a parcel the other roles are ignored too, and each row is
    // searched as a whole.
    if (!has_key_column(roles)) {
        for (std::size_t r = first; r < table.rows.size(); ++r)
            lines.push_back(read_whole_row(table.rows[r]));
        return lines;
    }
    const RoleColumns columns(roles);
    const std::vector<qsizetype>& places = columns.places();
    // The last value written in each place column, carried down separately per column. After a row
    // with 가평읍, 읍내리 and 12, a row with only 13 is also taken to be in 가평읍 읍내리.
    std::vector<QString> place_above(places.size());
    for (std::size_t r = first; r < table.rows.size(); ++r) {
        const LotTable::Row& row = table.rows[r];
        // A role without a column (-1) and a row that ends early both give an empty cell, so the
        // code below need not tell them apart.
        const auto cell = [&row](qsizetype c) { return c >= 0 && c < row.cells.size() ? row.cells[c] : QString(); };

        QStringList place;
        bool place_written = false;
        for (std::size_t i = 0; i < places.size(); ++i) {
            QString value = cell(places[i]);
            if (value.isEmpty()) {
                value = place_above[i];
            } else {
                place_above[i] = value;
                place_written = true;
            }
            place += place_words(value);
        }

        const auto damage = [&row](qsizetype c) {
            return c >= 0 && c < row.cells.size() ? cell_damage(row, c) : NumberDamage::None;
        };
        ListLine line;
        const qsizetype pnu = columns[ColumnRole::Pnu];
        if (pnu >= 0) {
            line = parse_list_line(cell(pnu));
            // A PNU that lost its digits ends the row's reading: the damage set here keeps the lot
            // and main columns from being tried, and the user is told why.
            if (damage(pnu) == NumberDamage::PnuDigits)
                line = ListLine{{}, ListLine::Kind::Other, {}, {}, {}, NumberDamage::PnuDigits};
        }
        // A PNU column that holds no PNU in this row gives way to the lot column, or without one
        // to the main and sub columns.
        if (line.kind != ListLine::Kind::Pnu && line.damage == NumberDamage::None) {
            NumberDamage changed = NumberDamage::None;
            if (columns[ColumnRole::Lot] >= 0) {
                line = parse_list_line(cell(columns[ColumnRole::Lot]));
                changed = damage(columns[ColumnRole::Lot]);
            } else if (columns[ColumnRole::Main] >= 0) {
                line = read_main_sub(cell(columns[ColumnRole::Main]), cell(columns[ColumnRole::Sub]));
                // std::max goes by the order of the enumerators, so None has to stay the lowest
                // for damage in either column to get through.
                changed = std::max(damage(columns[ColumnRole::Main]), damage(columns[ColumnRole::Sub]));
            }
            // Only a PNU column: what else it holds is read as a lot number.
            if (changed != NumberDamage::None)
                line = ListLine{{}, ListLine::Kind::Other, {}, {}, {}, changed};
        }
        // Set only now, because the replacements above would have lost it.
        line.text = row.text;
        if (line.kind == ListLine::Kind::Lot) {
            PlacedLot& lot = line.lot;
            // Column words go in front of those in the lot cell, as places run from the wide to
            // the narrow. A lot cell with a place of its own is not given one merely carried down
            // from a row above: "읍내리 5" under 가평읍 with an empty place cell keeps just 읍내리.
            if (place_written || lot.place.isEmpty())
                lot.place = place + lot.place;
            // The column can only add the mark: a lot cell with 산 stays mountain land even if this
            // cell is empty.
            if (marks_mountain(cell(columns[ColumnRole::Mountain])))
                lot.lot.mountain = true;
            // A category letter written in the lot cell wins over the category column.
            if (lot.lot.category == 0)
                lot.lot.category = land_category_of(cell(columns[ColumnRole::Category]));
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace navrik
