/*
 * Checks how precheck_shapefile_set sorts a path and a coordinate system key into three outcomes:
 * nothing to do, stop with a message, or go on to read. The fixture fills a temporary folder with
 * empty files, so names and existence alone steer the result. The tests go from a blank path
 * through a missing file, a wrong suffix and missing sidecars to the .prj rule. A result is judged
 * by its next step, by the optional box and status in stop, and by the path handed back for
 * reading.
 */
#include "cadastral/cadastral_load.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace navrik;

namespace {

const QString kMissingText =
    QStringLiteral("SHP와 같은 이름/폴더에 DBF/SHX가 있어야 Name 컬럼을 읽을 수 있습니다.\n\n누락: ");
const QString kPrjText = QStringLiteral(
    "이 SHP는 .prj(좌표계) 파일이 없습니다.\n\n정확한 변환을 위해 '입력좌표계'를 반드시 선택한 뒤 "
    "다시 로드하세요.\n(예: EPSG:5186 / 5179 등)");

class Precheck : public ::testing::Test {
protected:
    // Empty files are enough: nothing here reads them.
    QString touch(const QString& name)
    {
        const QString path = dir_.filePath(name);
        QFile file(path);
        // EXPECT rather than ASSERT: a fatal assertion returns without a value, which does not
        // compile in a function returning QString.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return path;
    }

    QTemporaryDir dir_;
};

TEST_F(Precheck, EmptyOrBlankPathDoesNothing)
{
    // A null string and one made of a space, a tab, an ideographic space (U+3000) and a no-break
    // space (U+00A0) must both count as no path.
    for (const QString& text : {QString(), QStringLiteral(" \t\u3000\u00A0")}) {
        const LoadPrecheck r = precheck_shapefile_set(text, QStringLiteral("AUTO"));
        EXPECT_EQ(r.next, LoadPrecheck::Next::Nothing);
        EXPECT_FALSE(r.stop.box);
        EXPECT_FALSE(r.stop.status);
    }
}

TEST_F(Precheck, ExistenceIsTestedBeforeTheSuffix)
{
    const QString txt = touch(QStringLiteral("notes.txt"));
    // gone.txt breaks both rules at once and gets the missing-path text, which is what proves the
    // order.
    const struct {
        QString path;
        const char16_t* status;
    } cases[] = {
        {dir_.filePath(QStringLiteral("gone.shp")), u"SHP 경로가 존재하지 않습니다."},
        {dir_.filePath(QStringLiteral("gone.txt")), u"SHP 경로가 존재하지 않습니다."},
        {txt, u"SHP 파일을 선택하세요."},
        {dir_.path(), u"SHP 파일을 선택하세요."},  // a folder exists too
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const LoadPrecheck r = precheck_shapefile_set(c.path, QStringLiteral("5186"));
        EXPECT_EQ(r.next, LoadPrecheck::Next::Stop);
        EXPECT_FALSE(r.stop.box);
        EXPECT_EQ(r.stop.status, QString::fromUtf16(c.status));
    }
}

TEST_F(Precheck, MissingSidecarsAreListedDbfFirst)
{
    const struct {
        bool dbf, shx;
        const char* missing;
    } cases[] = {
        {false, true, ".dbf"},
        {true, false, ".shx"},
        {false, false, ".dbf, .shx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.missing);
        // A new folder for each case, so a sidecar written for the previous one cannot fill the
        // gap.
        QTemporaryDir set;
        const QString shp = set.filePath(QStringLiteral("a.shp"));
        // The .prj is present, so with AUTO the sidecars are the one thing left to stop for.
        for (const QString& p : {shp, set.filePath(QStringLiteral("a.prj"))})
            QFile(p).open(QIODevice::WriteOnly);
        if (c.dbf)
            QFile(set.filePath(QStringLiteral("a.dbf"))).open(QIODevice::WriteOnly);
        if (c.shx)
            QFile(set.filePath(QStringLiteral("a.shx"))).open(QIODevice::WriteOnly);
        // A sidecar named in capitals does not count: the names are formed in lower case.
        // (Windows' file names ignore case: there a.DBF is a.dbf.)
#ifndef _WIN32
        if (!c.dbf)
            QFile(set.filePath(QStringLiteral("a.DBF"))).open(QIODevice::WriteOnly);
#endif

        const LoadPrecheck r = precheck_shapefile_set(shp, QStringLiteral("AUTO"));
        EXPECT_EQ(r.next, LoadPrecheck::Next::Stop);
        ASSERT_TRUE(r.stop.box);
        // The outer parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ(*r.stop.box, (Box{BoxKind::Warning, QStringLiteral("필수 파일 누락"),
                                    kMissingText + QLatin1String(c.missing)}));
        EXPECT_EQ(r.stop.status, QStringLiteral("DBF/SHX 누락"));
    }
}

TEST_F(Precheck, PrjIsRequiredOnlyForAuto)
{
    const QString shp = touch(QStringLiteral("a.shp"));
    touch(QStringLiteral("a.dbf"));
    touch(QStringLiteral("a.shx"));
#ifndef _WIN32
    touch(QStringLiteral("a.PRJ"));  // wrong case: still no .prj
#endif

    const LoadPrecheck refused = precheck_shapefile_set(shp, QStringLiteral("AUTO"));
    EXPECT_EQ(refused.next, LoadPrecheck::Next::Stop);
    ASSERT_TRUE(refused.stop.box);
    EXPECT_EQ(*refused.stop.box, (Box{BoxKind::Warning, QStringLiteral("PRJ 파일 없음"), kPrjText}));
    EXPECT_EQ(refused.stop.status, QStringLiteral("PRJ 없음: 입력좌표계를 선택하세요."));

    // A key that is a code makes the .prj unnecessary: the set just refused now passes unchanged.
    for (const char* key : {"5186", "5179", "4326"}) {
        const LoadPrecheck r = precheck_shapefile_set(shp, QLatin1String(key));
        EXPECT_EQ(r.next, LoadPrecheck::Next::Read) << key;
    }
    touch(QStringLiteral("a.prj"));
    EXPECT_EQ(precheck_shapefile_set(shp, QStringLiteral("AUTO")).next, LoadPrecheck::Next::Read);
}

TEST_F(Precheck, CapitalSuffixPassesAndThePathComesBackTrimmed)
{
    // The suffix is matched in any case, while the lower-case sidecars are found from the base
    // name b.
    const QString shp = touch(QStringLiteral("b.SHP"));
    touch(QStringLiteral("b.dbf"));
    touch(QStringLiteral("b.shx"));
    touch(QStringLiteral("b.prj"));
    const LoadPrecheck r =
        precheck_shapefile_set(QStringLiteral("\u3000 ") + shp + QStringLiteral("\t\n"), QStringLiteral("AUTO"));
    EXPECT_EQ(r.next, LoadPrecheck::Next::Read);
    // Blanks are cut from both ends, but the capital suffix stays: lower-casing it would name
    // another file where case counts.
    EXPECT_EQ(r.shp_path, shp);
}

}  // namespace
