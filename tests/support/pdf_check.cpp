/*
 * Turns a PDF into GoogleTest expectations on page count, page size, embedded faces and text. Off
 * Windows, three command-line tools run one after another and their printed output is parsed; on
 * Windows the file is copied out and its expectations are written beside it for a later check.
 */
#include "support/pdf_check.h"

#include "support/host_check.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace navrik::test {

#ifndef _WIN32
namespace {

// A4 in points, upright.
constexpr double kShortPt = 595.28, kLongPt = 841.89;

// Runs a tool to its end and hands back what it printed. A failure is already recorded here, so
// the caller only has to stop; output is left untouched then.
bool run(const QString& tool, const QStringList& arguments, QString& output)
{
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty()) {
        ADD_FAILURE() << tool.toStdString() << " is not installed (poppler-utils, in scripts/setup.sh)";
        return false;
    }
    QProcess process;
    process.start(program, arguments);
    // waitForFinished is also false when the program never started; the limit is 120000 ms, two
    // minutes.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ADD_FAILURE() << tool.toStdString() << " failed: " << process.readAllStandardError().toStdString();
        return false;
    }
    output = QString::fromUtf8(process.readAllStandardOutput());
    return true;
}

}  // namespace
#endif

void expect_pdf(const QString& path, const PdfExpectation& expectation)
{
    SCOPED_TRACE(path.toStdString());
#ifdef _WIN32
    // No poppler here: the file goes to the host with what it must hold, a line each
    // ("pages N", "present REGEX", "absent REGEX"), and packaging/windows/test.sh
    // reads it there with the same tools.
    QString why, exported;
    if (!export_to_host(path, why, &exported)) {
        ADD_FAILURE() << why.toStdString();
        return;
    }
    QFile expect(exported + QStringLiteral(".expect"));
    if (!expect.open(QIODevice::WriteOnly)) {
        ADD_FAILURE() << "cannot write " << expect.fileName().toStdString();
        return;
    }
    QByteArray lines = "pages " + QByteArray::number(qulonglong(expectation.pages)) + '\n';
    for (const QString& re : expectation.present)
        lines += "present " + re.toUtf8() + '\n';
    for (const QString& re : expectation.absent)
        lines += "absent " + re.toUtf8() + '\n';
    EXPECT_EQ(expect.write(lines), lines.size());
#else
    QString info, text, fonts;
    // The page range makes pdfinfo print one size line per page, which is what gets counted below.
    // The || chain stops at the first tool that fails.
    if (!run(QStringLiteral("pdfinfo"), {"-f", "1", "-l", "100000", path}, info) ||
        !run(QStringLiteral("pdftotext"), {"-layout", "-enc", "UTF-8", path, "-"}, text) ||
        !run(QStringLiteral("pdffonts"), {path}, fonts))
        return;
    // "Page    1 size: 595.276 x 841.89 pts (A4)"
    static const QRegularExpression page_size(QStringLiteral("^Page +\\d+ size: +([\\d.]+) x ([\\d.]+) pts"),
                                              QRegularExpression::MultilineOption);
    std::size_t pages = 0;
    // Taking min and max makes the orientation irrelevant: 841.89 x 595.276 gives 595.276 and
    // 841.89, both within 0.5 pt of A4.
    for (auto match = page_size.globalMatch(info); match.hasNext(); ++pages) {
        const auto m = match.next();
        const double w = m.captured(1).toDouble(), h = m.captured(2).toDouble();
        EXPECT_NEAR(std::min(w, h), kShortPt, 0.5) << "page " << pages + 1;
        EXPECT_NEAR(std::max(w, h), kLongPt, 0.5) << "page " << pages + 1;
    }
    EXPECT_EQ(pages, expectation.pages);
    // pdffonts: two heading lines, then one line a face whose "emb" column says yes.
    const QStringList faces = fonts.split(u'\n', Qt::SkipEmptyParts).mid(2);
    // Without this a file with no fonts would pass, since the loop below would have nothing to
    // test.
    EXPECT_FALSE(faces.isEmpty());
    for (const QString& face : faces)
        EXPECT_TRUE(face.contains(QStringLiteral(" yes "))) << face.toStdString();
    // The text is that of all pages together, so a match on one page is enough to satisfy present
    // or to break absent.
    for (const QString& re : expectation.present)
        EXPECT_TRUE(text.contains(QRegularExpression(re))) << "missing: " << re.toStdString();
    for (const QString& re : expectation.absent)
        EXPECT_FALSE(text.contains(QRegularExpression(re))) << "present: " << re.toStdString();
#endif
}

}  // namespace navrik::test
