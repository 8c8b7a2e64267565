/*
 * Places one line of text from its font metrics and paints it word by word, leaving the spaces as
 * gaps.
 */
#include "app/paper_text.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRectF>
#include <QString>

namespace navrik {

void draw_words(QPainter& painter, const QFont& font, const QRectF& rect, Qt::Alignment alignment,
                const QString& text)
{
    painter.setFont(font);
    const QFontMetricsF metrics(font, painter.device());
    const double width = metrics.horizontalAdvance(text);
    double x = rect.left();
    if (alignment & Qt::AlignHCenter)
        x = rect.center().x() - width / 2;
    else if (alignment & Qt::AlignRight)
        x = rect.right() - width;
    // Centres ascent and descent together: with ascent 12, descent 4 and centre 50 the baseline is
    // 54, the text spanning 42 to 58.
    const double baseline = alignment & Qt::AlignVCenter
                                ? rect.center().y() + (metrics.ascent() - metrics.descent()) / 2
                                : rect.top() + metrics.ascent();
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf(u' ', start);
        if (end < 0)
            end = text.size();
        // Nothing is drawn between two neighbouring spaces, yet the measured prefix still counts
        // both.
        if (end > start)
            painter.drawText(QPointF(x + metrics.horizontalAdvance(text.left(start)), baseline),
                             text.mid(start, end - start));
        start = end + 1;
    }
}

}  // namespace navrik
