/*
 * Turns a list of sheets held in memory into spreadsheet files of three formats. The .xlsx and
 * .ods writers build their XML as strings, walking sheets, rows and cells in order, and pass the
 * finished members to write_zip. The .xls writer goes another way: it describes the sheets as
 * JSON, lets a Python script make the file, and uses a hash of that JSON to find a copy made
 * earlier. The writers share no state. In the two XML formats a cell with an empty value is a
 * blank cell, whatever its kind.
 */
#include "support/workbook_fixture.h"

#include "support/zip_fixture.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <stdexcept>

namespace navrik::test {

namespace {

// Takes a null-terminated UTF-16 literal, so Korean text reaches the QString without passing
// through an 8-bit encoding.
FixtureCell text(const char16_t* value)
{
    return {CellKind::Text, QString::fromUtf16(value)};
}
// Keeps the digits as text, since a double cannot be relied on to hold the 19 digits of a PNU, and
// the exact spelling is what goes into the file.
FixtureCell number(const char* value)
{
    return {CellKind::Number, QString::fromLatin1(value)};
}
// Expects YYYY-MM-DD, the form that serial_day parses and that write_ods copies unchanged.
FixtureCell date(const char* value)
{
    return {CellKind::Date, QString::fromLatin1(value)};
}

// Replaces <, >, & and the double quote, so the result fits both element text and the
// double-quoted attributes used here. A bare & in a sheet name would make the XML ill-formed.
QString escaped(const QString& text)
{
    return text.toHtmlEscaped();
}

// Excel's column letters.
QString column_name(std::size_t c)
{
    QString name;
    // There is no zero digit in this base 26, so one is taken off before the remainder and the
    // division. c = 0 gives A. c = 27 starts with n = 28, yields B, goes on with n = 1, yields A
    // and ends as AB.
    for (std::size_t n = c + 1; n > 0; n = (n - 1) / 26)
        name.prepend(QChar(char16_t(u'A' + (n - 1) % 26)));
    return name;
}

// A date as Excel and xlwt keep it: days since 1899-12-30.
qint64 serial_day(const QString& iso)
{
    // 2024-12-01 becomes 45627. Excel counts a 29 February 1900 that did not exist; starting on 30
    // December makes up for it, so the numbers agree with Excel from 1 March 1900 on. A string
    // that is no ISO date makes an invalid QDate, for which daysTo returns 0.
    return QDate(1899, 12, 30).daysTo(QDate::fromString(iso, Qt::ISODate));
}

}  // namespace

// A {} among the cells is a default FixtureCell, a text with an empty value, and holds its column
// open: in the row with number 2 the 45 stays in the third column. A row may end early, and the
// columns after its last cell are then absent.
std::vector<FixtureSheet> work_order_sheets()
{
    return {
        {QStringLiteral("작업지시"),
         false,
         {
             {text(u"순번"), text(u"동리"), text(u"지번"), text(u"PNU"), text(u"비고")},
             {number("1"), text(u"대곡리"), text(u"12-1"), {}, text(u"경계 확인")},
             {number("2"), {}, number("45")},
             {number("3"), {}, text(u"산 7")},
             {number("4"), text(u"신천리"), text(u"2")},
             {number("5"), {}, date("2024-12-01")},
             {number("6"), {}, number("12.099999999999999")},  // 12.1 as Excel stores it
             {number("7"), {}, {}, number("4182031021100030000")},
             {number("8"), {}, {}, text(u"4182025021100020000")},
         }},
        {QStringLiteral("추가"), false, {{text(u"동리"), text(u"지번")}, {text(u"신천리"), text(u"산12-1")}}},
        {QStringLiteral("숨김"), true, {{text(u"지번")}, {text(u"3")}}},
        {QStringLiteral("빈 시트"), false, {}},
    };
}

// The sheets come first, because the loop over them also extends the content types, the workbook
// and its relationships and fills the shared strings. Those parts can be closed and encoded only
// afterwards, and are then inserted in front of the worksheets.
std::vector<ZipEntry> xlsx_entries(const std::vector<FixtureSheet>& sheets)
{
    // Declares UTF-8, which is why the parts built as QString go through toUtf8 when they are
    // joined to it.
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
    const QString main = QStringLiteral("http://schemas.openxmlformats.org/spreadsheetml/2006/main");
    const QString rel = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
    // Text cells refer to this list by index, so it may only grow at the end: sorting it or
    // dropping duplicates would make cells already written point at other strings.
    QStringList strings;
    std::vector<ZipEntry> entries;
    QString types = QStringLiteral(
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/xl/workbook.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
        "<Override PartName=\"/xl/styles.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
        "<Override PartName=\"/xl/sharedStrings.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>");
    QString book = QStringLiteral("<workbook xmlns=\"%1\" xmlns:r=\"%2\"><sheets>").arg(main, rel);
    QString rels = QStringLiteral("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">");
    for (std::size_t s = 0; s < sheets.size(); ++s) {
        const FixtureSheet& sheet = sheets[s];
        // Counted from 1 and used for the part name, the sheetId and the rId alike. They must stay
        // in step: the workbook reaches sheet2.xml through rId2.
        const QString n = QString::number(s + 1);
        types += QStringLiteral("<Override PartName=\"/xl/worksheets/sheet%1.xml\" ContentType=\"application/"
                                "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>")
                     .arg(n);
        // One arg call with several strings fills the markers in a single pass, so a % followed by
        // a digit in a sheet name is left alone. Chained calls would search the inserted name for
        // markers again.
        book += QStringLiteral("<sheet name=\"%1\" sheetId=\"%2\"%3 r:id=\"rId%2\"/>")
                    .arg(escaped(sheet.name), n, sheet.hidden ? QStringLiteral(" state=\"hidden\"") : QString());
        rels += QStringLiteral("<Relationship Id=\"rId%1\" Type=\"%2/worksheet\" Target=\"worksheets/sheet%1.xml\"/>")
                    .arg(n, rel);
        QString xml = QStringLiteral("<worksheet xmlns=\"%1\"><sheetData>").arg(main);
        for (std::size_t r = 0; r < sheet.rows.size(); ++r) {
            xml += QStringLiteral("<row r=\"%1\">").arg(r + 1);
            for (std::size_t c = 0; c < sheet.rows[r].size(); ++c) {
                const FixtureCell& cell = sheet.rows[r][c];
                const QString ref = column_name(c) + QString::number(r + 1);
                // A blank cell is left out altogether. The r attribute carries the position, so C3
                // still lands in the third column when there is no B3.
                if (cell.value.isEmpty())
                    continue;
                switch (cell.kind) {
                case CellKind::Text:
                    // The size before the append is the index the string is about to take. In the
                    // first work order sheet the five headings get 0 to 4 and 대곡리 gets 5.
                    xml += QStringLiteral("<c r=\"%1\" t=\"s\"><v>%2</v></c>").arg(ref).arg(strings.size());
                    strings << cell.value;
                    break;
                case CellKind::Number:
                    // The digits go in as given, without a trip through double: 12.099999999999999
                    // keeps its spelling in the file, though it parses to the same double as 12.1.
                    xml += QStringLiteral("<c r=\"%1\"><v>%2</v></c>").arg(ref, cell.value);
                    break;
                case CellKind::Date:
                    // A date is stored as a bare number. The s="1" picks the second xf of
                    // styles.xml, and that format is what tells a reader that 45627 is a day.
                    xml += QStringLiteral("<c r=\"%1\" s=\"1\"><v>%2</v></c>").arg(ref).arg(serial_day(cell.value));
                    break;
                }
            }
            xml += QStringLiteral("</row>");
        }
        xml += QStringLiteral("</sheetData></worksheet>");
        entries.push_back({"xl/worksheets/sheet" + n.toLatin1() + ".xml", head + xml.toUtf8()});
    }
    // These ids follow those of the sheets. With four sheets rId1 to rId4 are taken, so the styles
    // get rId5 and the shared strings rId6.
    const QString last = QString::number(sheets.size() + 1);
    const QString shared = QString::number(sheets.size() + 2);
    rels += QStringLiteral("<Relationship Id=\"rId%1\" Type=\"%2/styles\" Target=\"styles.xml\"/>"
                           "<Relationship Id=\"rId%3\" Type=\"%2/sharedStrings\" Target=\"sharedStrings.xml\"/>"
                           "</Relationships>")
                .arg(last, rel, shared);
    book += QStringLiteral("</sheets></workbook>");
    types += QStringLiteral("</Types>");
    // Style 1 is Excel's built-in short date (format 14).
    const QString styles = QStringLiteral("<styleSheet xmlns=\"%1\"><cellXfs count=\"2\"><xf numFmtId=\"0\"/>"
                                          "<xf numFmtId=\"14\" applyNumberFormat=\"1\"/></cellXfs></styleSheet>")
                               .arg(main);
    // Both counts are the size of the list, as a repeated text has an entry for each use: the
    // heading 지번 of the work orders is stored three times.
    QString sst = QStringLiteral("<sst xmlns=\"%1\" count=\"%2\" uniqueCount=\"%2\">").arg(main).arg(strings.size());
    for (const QString& s : strings)
        sst += QStringLiteral("<si><t>%1</t></si>").arg(escaped(s));
    sst += QStringLiteral("</sst>");
    entries.insert(entries.begin(),
                   {{"[Content_Types].xml", head + types.toUtf8()},
                    {"_rels/.rels",
                     head + QStringLiteral("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                                           "relationships\"><Relationship Id=\"rId1\" Type=\"%1/officeDocument\" "
                                           "Target=\"xl/workbook.xml\"/></Relationships>")
                                .arg(rel)
                                .toUtf8()},
                    {"xl/workbook.xml", head + book.toUtf8()},
                    {"xl/_rels/workbook.xml.rels", head + rels.toUtf8()},
                    {"xl/styles.xml", head + styles.toUtf8()},
                    {"xl/sharedStrings.xml", head + sst.toUtf8()}});
    return entries;
}

// The member names from xlsx_entries are ASCII, so there is nothing for the UTF-8 flag to mark.
void write_xlsx(const QString& path, const std::vector<FixtureSheet>& sheets)
{
    write_zip(path, xlsx_entries(sheets), ZipNames::NoFlag);
}

void write_ods(const QString& path, const std::vector<FixtureSheet>& sheets)
{
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    QString xml = QStringLiteral(
        "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
        "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" office:version=\"1.2\">"
        "<office:automatic-styles>"
        "<style:style style:name=\"ta1\" style:family=\"table\"><style:table-properties table:display=\"true\"/>"
        "</style:style>"
        "<style:style style:name=\"ta2\" style:family=\"table\"><style:table-properties table:display=\"false\"/>"
        "</style:style>"
        "</office:automatic-styles><office:body><office:spreadsheet>");
    for (const FixtureSheet& sheet : sheets) {
        // Visibility is not set on the table itself but through its style: ta1 is displayed, ta2
        // is not.
        xml += QStringLiteral("<table:table table:name=\"%1\" table:style-name=\"%2\">")
                   .arg(escaped(sheet.name), sheet.hidden ? QStringLiteral("ta2") : QStringLiteral("ta1"));
        // OpenDocument wants at least one row in a table, so a sheet without rows gets a row with
        // one blank cell.
        if (sheet.rows.empty())
            xml += QStringLiteral("<table:table-row><table:table-cell/></table:table-row>");
        for (const FixtureRow& row : sheet.rows) {
            xml += QStringLiteral("<table:table-row>");
            for (const FixtureCell& cell : row) {
                // Cells carry no address here and a reader counts them, so a blank one must be
                // written. Without it the 45 in the row 2, blank, 45 would move from the third
                // column to the second.
                if (cell.value.isEmpty()) {
                    xml += QStringLiteral("<table:table-cell/>");
                    continue;
                }
                switch (cell.kind) {
                case CellKind::Text:
                    xml += QStringLiteral("<table:table-cell office:value-type=\"string\"><text:p>%1</text:p>"
                                          "</table:table-cell>")
                               .arg(escaped(cell.value));
                    break;
                case CellKind::Number: {
                    // The double serves only the shown text, rounded to six digits as a
                    // spreadsheet shows it; office:value keeps the full spelling. The PNU
                    // 4182031021100030000 is shown as 4.18203E+18, and 12.099999999999999 as 12.1.
                    const double value = cell.value.toDouble();
                    xml += QStringLiteral("<table:table-cell office:value-type=\"float\" office:value=\"%1\">"
                                          "<text:p>%2</text:p></table:table-cell>")
                               .arg(cell.value, QString::number(value, 'G', 6));
                    break;
                }
                case CellKind::Date:
                    xml += QStringLiteral("<table:table-cell office:value-type=\"date\" office:date-value=\"%1\">"
                                          "<text:p>%1</text:p></table:table-cell>")
                               .arg(cell.value);
                    break;
                }
            }
            xml += QStringLiteral("</table:table-row>");
        }
        xml += QStringLiteral("</table:table>");
    }
    xml += QStringLiteral("</office:spreadsheet></office:body></office:document-content>");
    // The media type given for "/" is the same string as in the mimetype member below, so the two
    // must be changed together.
    const QByteArray manifest =
        head +
        "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
        "manifest:version=\"1.2\"><manifest:file-entry manifest:full-path=\"/\" "
        "manifest:media-type=\"application/vnd.oasis.opendocument.spreadsheet\"/>"
        "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
        "</manifest:manifest>";
    // The media type first and stored, as readers look for it there.
    write_zip(path,
              {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
               {"META-INF/manifest.xml", manifest},
               {"content.xml", head + xml.toUtf8()}},
              ZipNames::NoFlag);
}

void write_xls(const QString& path, const std::vector<FixtureSheet>& sheets)
{
    QJsonArray book;
    for (const FixtureSheet& sheet : sheets) {
        QJsonArray rows;
        for (const FixtureRow& row : sheet.rows) {
            QJsonArray cells;
            for (const FixtureCell& cell : row) {
                // The letter tells the script the kind of the cell. A default blank cell goes
                // along as ["t", ""], so the cells after it keep their columns.
                const char* kind = cell.kind == CellKind::Number ? "n" : cell.kind == CellKind::Date ? "d" : "t";
                cells.append(QJsonArray{QString::fromLatin1(kind), cell.value});
            }
            rows.append(cells);
        }
        book.append(QJsonObject{{"name", sheet.name}, {"hidden", sheet.hidden}, {"rows", rows}});
    }
    // This text is both the script's input and the source of the kept file's name, so equal sheets
    // must give equal bytes here. A change in its layout gives new names, and workbooks kept
    // before are no longer found.
    const QByteArray json = QJsonDocument(book).toJson(QJsonDocument::Compact);
    // Under Wine there is no Python: the host made each workbook before, named by
    // what it holds, into the folder NAVRIK_TEST_XLS_FIXTURES names.
    const QString made = qEnvironmentVariable("NAVRIK_TEST_XLS_FIXTURES");
    // Stays empty when the variable is unset, which turns off both the lookup here and the keeping
    // at the end. The name depends on the sheets alone: after a change to write_xls.py, empty the
    // folder, or the old workbooks are still used.
    const QString kept = made.isEmpty()
                             ? QString()
                             : QDir(made).filePath(
                                   QString::fromLatin1(QCryptographicHash::hash(json, QCryptographicHash::Sha1).toHex()) +
                                   QStringLiteral(".xls"));
    if (!kept.isEmpty() && QFile::exists(kept)) {
        // QFile::copy refuses to overwrite, so a file already at path has to go first.
        QFile::remove(path);
        if (!QFile::copy(kept, path))
            throw std::runtime_error("cannot copy the host's .xls " + kept.toStdString());
        return;
    }
    // Must live until the script has finished, since its destructor deletes the folder with
    // book.json in it.
    QTemporaryDir dir;
    const QString description = dir.filePath(QStringLiteral("book.json"));
    QFile file(description);
    if (!file.open(QIODevice::WriteOnly) || file.write(json) < 0)
        throw std::runtime_error("cannot write " + description.toStdString());
    // Flushes the JSON to disk before the other process opens it.
    file.close();
    const QString script = QStringLiteral(NAVRIK_SOURCE_DIR "/tests/support/write_xls.py");
    // Debian's own Python first: python3-xlwt is installed for it.
    QString python = QStringLiteral("/usr/bin/python3");
    if (!QFile::exists(python))
        python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        throw std::runtime_error("no python3 to write the .xls, and no workbook made for it in "
                                 "NAVRIK_TEST_XLS_FIXTURES");
    QProcess process;
    process.start(python, {script, description, path});
    // A failed start, more than 60 seconds, a crash and a nonzero exit code all end in the same
    // exception, which carries what the script wrote to stderr.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw std::runtime_error("python3 with xlwt could not write the .xls: " +
                                 process.readAllStandardError().toStdString());
    // Reached only after the script succeeded, so a failed run is not kept for later ones.
    if (!kept.isEmpty()) {
        QDir().mkpath(made);
        // Clears a file that may have appeared since the check above, because the copy would fail
        // on it.
        QFile::remove(kept);
        if (!QFile::copy(path, kept))
            throw std::runtime_error("cannot keep the .xls as " + kept.toStdString());
    }
}

}  // namespace navrik::test
