#pragma once

// Text on a PDF page.

#include <Qt>

class QFont;
class QPainter;
class QRectF;
class QString;

namespace navrik {

// `text` in `font` at `rect` (left, centred or right; top or vertically centred), drawn
// word by word: Qt's PDF maps the space glyph of some Hangul faces (NanumGothic among
// them) to U+0001, so a drawn space would come out of the document as a control
// character and words would run together when searched or copied. The gaps alone read
// as spaces.
void draw_words(QPainter& painter, const QFont& font, const QRectF& rect, Qt::Alignment alignment,
                const QString& text);

}  // namespace navrik
