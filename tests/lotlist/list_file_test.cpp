// List files: UTF-8 with or without byte-order mark, CP949, or neither.

#include "common/error.h"
#include "lotlist/list_file.h"
#include "support/shapefile_fixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace navrik {
namespace {

TEST(ListFile, Utf8WithOrWithoutBomElseCp949ElseNothing)
{
    const QString text = QStringLiteral("가평읍 읍내리 12-3\t대\r\n산 7\n");
    const QByteArray cp949 = test::encode_text(text, TextEncoding::Cp949);
    // Korean letters take different bytes in the two encodings. If they did not, the cp949 case
    // would pass as UTF-8 and prove nothing.
    ASSERT_NE(cp949, text.toUtf8());
    const struct {
        const char* what;
        QByteArray bytes;
        // nullopt means that neither encoding fits, while an empty or BOM-only file is a success
        // with empty text.
        std::optional<QString> expected;
    } cases[] = {
        {"utf-8", text.toUtf8(), text},
        {"utf-8 with BOM", "\xEF\xBB\xBF" + text.toUtf8(), text},
        {"BOM only", "\xEF\xBB\xBF", QString()},
        {"empty", QByteArray(), QString()},
        {"cp949", cp949, text},
        {"BOM then cp949", "\xEF\xBB\xBF" + cp949, std::nullopt},  // a BOM says UTF-8
        {"neither", QByteArray("12-3\xFF\xFE", 6), std::nullopt},
        {"cut cp949", cp949.left(1) + "\n", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(decode_list_bytes(c.bytes), c.expected);
    }
}

TEST(ListFile, ReadingNamesTheFileInItsError)
{
    QTemporaryDir dir;
    const QString good = dir.filePath("list.csv");
    const QString bad = dir.filePath("bad.txt");
    for (const auto& [path, bytes] : {std::pair{good, test::encode_text("산 7,임", TextEncoding::Cp949)},
                                      std::pair{bad, QByteArray("\x80\x80\x80")}}) {
        // file lives for one pass of the loop, so its destructor flushes and closes it before
        // read_list_file opens the same path.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    EXPECT_EQ(read_list_file(good), QStringLiteral("산 7,임"));
    // EXPECT_THROW cannot look at the message, so the error is caught by hand and ADD_FAILURE
    // covers a call that returns normally.
    try {
        read_list_file(bad);
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        // The prefix holds the bare name bad.txt without the temporary folder; what follows the
        // line break is left unchecked.
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("UTF-8도 CP949도 아닌 파일입니다: bad.txt\n")))
            << e.message().toStdString();
    }
    EXPECT_THROW(read_list_file(dir.filePath("missing.txt")), Error);
}

}  // namespace
}  // namespace navrik
