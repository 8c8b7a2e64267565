#pragma once

// Written PDF files as poppler's tools see them: the page count, each page's size and
// the text the pages hold.

#include <QSizeF>
#include <QString>

#include <vector>

namespace navrik::test {

struct PdfFacts {
    bool read = false;
    QString error;               // why not, when not read
    std::vector<QSizeF> pages;   // each page's size in points, in page order
    QString text;                // pdftotext -layout of every page, pages split by form feeds
    QString fonts;               // pdffonts' listing
};

// pdfinfo, pdftotext and pdffonts on `path`.
PdfFacts pdf_facts(const QString& path);

}  // namespace navrik::test
