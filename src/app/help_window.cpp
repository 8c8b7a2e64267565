/*
 * Builds and shows the help window, with the file's path above a read-only text view that takes
 * the spare height. Each call makes another window, and a returned pointer is no longer valid once
 * that window has been closed and deleted.
 */
#include "app/help_window.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QVBoxLayout>

namespace navrik {

QWidget* open_help_window(QWidget* owner, const QString& path, const QString& text)
{
    // Qt::Window keeps it a top-level window; with an owner alone it would be embedded in the
    // owner.
    auto* window = new QWidget(owner, Qt::Window);
    window->setObjectName(QStringLiteral("help_window"));
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(QStringLiteral("도움말 (help.txt)"));
    window->setMinimumSize(520, 360);
    window->resize(720, 520);

    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);

    auto* path_label = new QLabel(window);
    path_label->setObjectName(QStringLiteral("help_path"));
    // Fixed before the text is set, so markup-like characters in a path are shown as they are.
    path_label->setTextFormat(Qt::PlainText);
    path_label->setText(path);
    path_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(path_label, 0, Qt::AlignLeft);

    auto* view = new QPlainTextEdit(window);
    view->setObjectName(QStringLiteral("help_text"));
    view->setAccessibleName(QStringLiteral("도움말"));
    view->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    view->setWordWrapMode(QTextOption::WordWrap);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view->setPlainText(text);
    view->moveCursor(QTextCursor::Start);
    view->setReadOnly(true);
    layout->addWidget(view, 1);

    window->show();
    return window;
}

}  // namespace navrik
