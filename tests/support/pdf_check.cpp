#include "support/pdf_check.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace navrik::test {

namespace {

bool run(const QString& tool, const QStringList& arguments, QString& output, QString& error)
{
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty()) {
        error = tool + QStringLiteral(" is not installed (poppler-utils, in scripts/setup.sh)");
        return false;
    }
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        error = tool + QStringLiteral(" failed: ") + QString::fromUtf8(process.readAllStandardError());
        return false;
    }
    output = QString::fromUtf8(process.readAllStandardOutput());
    return true;
}

}  // namespace

PdfFacts pdf_facts(const QString& path)
{
    PdfFacts facts;
    QString info;
    if (!run(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                         QStringLiteral("100000"), path},
             info, facts.error))
        return facts;
    // "Page    1 size: 595.276 x 841.89 pts (A4)"
    static const QRegularExpression page_size(QStringLiteral("^Page +\\d+ size: +([\\d.]+) x ([\\d.]+) pts"),
                                              QRegularExpression::MultilineOption);
    for (auto match = page_size.globalMatch(info); match.hasNext();) {
        const auto m = match.next();
        facts.pages.emplace_back(m.captured(1).toDouble(), m.captured(2).toDouble());
    }
    if (!run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"),
                                           path, QStringLiteral("-")},
             facts.text, facts.error))
        return facts;
    if (!run(QStringLiteral("pdffonts"), {path}, facts.fonts, facts.error))
        return facts;
    facts.read = true;
    return facts;
}

}  // namespace navrik::test
