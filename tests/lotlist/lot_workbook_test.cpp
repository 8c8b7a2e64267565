// Workbooks read as the sheet shows them, in the three forms the office saves.

#include "common/error.h"
#include "lotlist/lot_workbook.h"
#include "support/workbook_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace navrik {
namespace {

using test::FixtureSheet;

struct Form {
    const char* file;
    std::function<void(const QString&, const std::vector<FixtureSheet>&)> write;
    QStringList sheets;  // offered
};

std::vector<Form> forms()
{
    return {
        {"work.xlsx", test::write_xlsx, {QStringLiteral("작업지시"), QStringLiteral("추가")}},
        {"work.ods", test::write_ods, {QStringLiteral("작업지시"), QStringLiteral("추가")}},
        // An .xls does not tell its reader which sheets are hidden.
        {"work.xls", test::write_xls, {QStringLiteral("작업지시"), QStringLiteral("추가"), QStringLiteral("숨김")}},
    };
}

QString row_text(const std::vector<WorkbookCell>& row)
{
    QStringList cells;
    for (const WorkbookCell& cell : row) {
        const char* kind = cell.kind == CellKind::Number ? "#" : cell.kind == CellKind::Date ? "@" : "";
        cells << QString::fromLatin1(kind) + cell.text;
    }
    return cells.join(u'|');
}

TEST(ReadWorkbook, CellsAsTheSheetShowsThem)
{
    // '#' marks a number the sheet changed, '@' a date. A whole number kept as a
    // number reads as it was typed (45, not 45.0), like the text 2 beside it: in a
    // column of mixed cells nothing tells them apart, and nothing needs to.
    const QStringList work_order = {
        QStringLiteral("순번|동리|지번|PNU|비고"),
        QStringLiteral("1|대곡리|12-1||경계 확인"),
        QStringLiteral("2||45"),
        QStringLiteral("3||산 7"),
        QStringLiteral("4|신천리|2"),
        QStringLiteral("5||@2024-12-01"),
        QStringLiteral("6||#12.1"),
        QStringLiteral("7|||#4.18203102110003e+18"),
        QStringLiteral("8|||4182025021100020000"),
    };
    QTemporaryDir dir;
    for (const Form& form : forms()) {
        SCOPED_TRACE(form.file);
        const QString path = dir.filePath(QString::fromLatin1(form.file));
        form.write(path, test::work_order_sheets());
        const Workbook book = read_workbook(path);
        QStringList names;
        for (const WorkbookSheet& sheet : book.sheets)
            names << sheet.name;
        EXPECT_EQ(names, form.sheets);
        ASSERT_FALSE(book.sheets.empty());
        QStringList rows;
        for (const std::vector<WorkbookCell>& row : book.sheets[0].rows)
            rows << row_text(row);
        // The drivers write a date their own way; what matters is that it is one.
        for (QString& row : rows)
            row.replace(QStringLiteral("@2024/12/01"), QStringLiteral("@2024-12-01"));
        EXPECT_EQ(rows.join(u'\n').toStdString(), work_order.join(u'\n').toStdString());
        if (book.sheets.size() > 1) {
            ASSERT_EQ(book.sheets[1].rows.size(), 2u);
            EXPECT_EQ(row_text(book.sheets[1].rows[1]), QStringLiteral("신천리|산12-1"));
        }
    }
}

TEST(ReadWorkbook, WhatIsNoWorkbookOfItsKindIsTold)
{
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("good.xlsx"));
    test::write_xlsx(good, test::work_order_sheets());
    QFile file(good);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray zip = file.readAll();
    file.close();
    // An encrypted Office file is an OLE compound file, whatever its name says.
    const QByteArray compound = QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(504, '\0');
    const struct {
        const char* name;
        QByteArray bytes;
    } files[] = {
        {"text.xlsx", "지번\n12-1\n"},
        {"cut.xlsx", zip.left(zip.size() / 2)},
        {"locked.xlsx", compound},
        {"zip.xls", zip},
        {"text.ods", "지번,12-1\n"},
        {"empty.ods", ""},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        const QString path = dir.filePath(QString::fromLatin1(f.name));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(f.bytes);
        out.close();
        try {
            read_workbook(path);
            ADD_FAILURE() << "read";
        } catch (const Error& e) {
            const QStringList lines = e.message().split(u'\n');
            EXPECT_TRUE(lines[0].endsWith(QString::fromLatin1(f.name))) << e.message().toStdString();
            ASSERT_EQ(lines.size(), 2) << e.message().toStdString();
            EXPECT_FALSE(lines[1].trimmed().isEmpty());
        }
    }
    // Whole archives whose parts are damaged: a sheet cut short or garbled part way
    // (the driver would give the rows before the damage), the shared strings gone
    // (the driver would give each text cell as its string's number: lots 0, 1, 2).
    const auto damaged = [&](const char* name, const std::function<void(std::vector<test::ZipEntry>&)>& damage) {
        std::vector<test::ZipEntry> entries = test::xlsx_entries(test::work_order_sheets());
        damage(entries);
        const QString path = dir.filePath(QString::fromLatin1(name));
        test::write_zip(path, entries, test::ZipNames::NoFlag);
        return path;
    };
    const auto member = [](std::vector<test::ZipEntry>& entries, const QByteArray& name) -> QByteArray& {
        for (test::ZipEntry& entry : entries)
            if (entry.name == name)
                return entry.data;
        throw std::runtime_error("no member " + name.toStdString());
    };
    const QString parts[] = {
        damaged("sheet-cut.xlsx",
                [&](auto& e) {
                    QByteArray& sheet = member(e, "xl/worksheets/sheet1.xml");
                    sheet.truncate(sheet.size() / 2);
                }),
        damaged("sheet-garbled.xlsx",
                [&](auto& e) {
                    QByteArray& sheet = member(e, "xl/worksheets/sheet1.xml");
                    sheet.insert(sheet.size() / 2, "<<>>");
                }),
        damaged("no-strings.xlsx",
                [](auto& e) {
                    e.erase(std::remove_if(e.begin(), e.end(),
                                           [](const test::ZipEntry& m) { return m.name == "xl/sharedStrings.xml"; }),
                            e.end());
                }),
    };
    for (const QString& path : parts) {
        SCOPED_TRACE(path.toStdString());
        try {
            read_workbook(path);
            ADD_FAILURE() << "read";
        } catch (const Error& e) {
            const QStringList lines = e.message().split(u'\n');
            EXPECT_TRUE(lines[0].endsWith(QFileInfo(path).fileName())) << e.message().toStdString();
            ASSERT_EQ(lines.size(), 2) << e.message().toStdString();
        }
    }

    // A workbook of empty sheets holds nothing to read.
    const QString empty = dir.filePath(QStringLiteral("empty.xlsx"));
    test::write_xlsx(empty, {{QStringLiteral("Sheet1"), false, {}}});
    EXPECT_THROW(read_workbook(empty), Error);
    EXPECT_TRUE(is_workbook_path(QStringLiteral("/a/목록.XLSX")));
    EXPECT_FALSE(is_workbook_path(QStringLiteral("/a/목록.csv")));
}

}  // namespace
}  // namespace navrik
