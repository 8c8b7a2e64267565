#pragma once

// The lines of a pasted or opened list of lot numbers, read the way spreadsheets
// copy and save them: one row a line, cells separated by tabs (a copied range) or
// else by commas and semicolons (a CSV file, a typed list); a cell that starts
// with a double quote runs to its closing quote, tabs, separators and line breaks
// included, and "" inside it is one quote.

#include "lotlist/lot_number.h"

#include <QString>
#include <QStringList>
#include <cstdint>

namespace navrik {

// A cell that a spreadsheet changed from what was typed into it names no parcel:
// a 19-digit PNU kept as a number (a double holds about 16 digits, so its last ones
// are others), a lot number turned into a date or a fraction.
enum class NumberDamage : std::uint8_t { None, PnuDigits, NotLot };

struct ListLine {
    enum class Kind {
        Pnu,    // a 19-digit parcel number
        Lot,    // a lot number, perhaps with a place in front
        Other,  // neither: matched only against lot numbers of no such form
    };
    QString text;  // as written, without the line break
    Kind kind = Kind::Other;
    QString pnu;    // Kind::Pnu
    PlacedLot lot;  // Kind::Lot
    QString key;    // Kind::Other: normalize_key of its first non-blank cell
    NumberDamage damage = NumberDamage::None;  // not None: matched to nothing
};

// The lines of `text` that hold more than whitespace, in order, without line breaks
// (LF, CR LF, CR, U+2028, U+2029). A break inside a quoted cell belongs to its line.
QStringList list_lines(const QString& text);

// Which characters separate the cells of the lines of `text`: tabs where it holds
// any, else commas and semicolons.
enum class CellSeparators { Tabs, CommasAndSemicolons };
CellSeparators cell_separators(QStringView text);

// The cells of one line of list_lines(), quotes taken off, as written otherwise.
QStringList list_cells(QStringView line, CellSeparators separators);

// Reads one line:
// - a run of exactly 19 ASCII digits anywhere in it is a PNU;
// - otherwise the first cell that ends in a lot number gives the lot and, in the
//   words before it, the place; a cell of one category letter right after it
//   supplies the category when the lot number has none;
// - otherwise the line is Other.
ListLine parse_list_line(const QString& line);

}  // namespace navrik
