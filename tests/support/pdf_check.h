#pragma once

// Written PDF files as poppler's tools see them: the page count, each page's size,
// the faces it embeds and the text its pages hold.

#include <QSizeF>
#include <QString>
#include <QStringList>

#include <vector>

namespace navrik::test {

struct PdfExpectation {
    std::size_t pages = 0;
    QStringList present;  // regular expressions (PCRE) the text must match
    QStringList absent;   // and must not
};

// Every page A4 (either way up), every face embedded, the page count and the texts
// (pdftotext -layout) as expected: GoogleTest expectations. On Windows the file is
// handed to the host and checked there (support/host_check.h).
void expect_pdf(const QString& path, const PdfExpectation& expectation);

}  // namespace navrik::test
