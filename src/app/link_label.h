#pragma once

#include <QLabel>

namespace navrik {

// A label that acts as a link: plain coloured text (not underlined), a pointing
// hand over it, activated by the first mouse button or, with focus, Enter or Space.
class LinkLabel final : public QLabel {
    Q_OBJECT
public:
    LinkLabel(const QString& text, const QColor& colour, QWidget* parent = nullptr);

Q_SIGNALS:
    void pressed();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace navrik
