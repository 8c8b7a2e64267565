// Qt's own texts read Korean, like every other program on a Korean PC: the button of
// the real message box and the standard context menu of an entry.

#include "window_harness.h"

#include "app/dialogs.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace navrik {
namespace {

bool has_hangul(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0xAC00 && c.unicode() <= 0xD7A3; });
}

// Runs `look` on the first widget `find` gives once it is up, polling from the event
// loop the caller is about to block in (a modal box's, say).
void when_shown(const std::function<QWidget*()>& find, const std::function<void(QWidget*)>& look)
{
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, find, look, tries = 0]() mutable {
        QWidget* shown = find();
        if (!shown && ++tries < 500)
            return;
        poll->stop();
        poll->deleteLater();
        if (shown)
            look(shown);
    });
    poll->start(10);
}

TEST(QtKorean, TheRealBoxSaysHwaginOnItsButton)
{
    QStringList buttons;
    when_shown([] { return QApplication::activeModalWidget(); },
               [&buttons](QWidget* shown) {
                   auto* box = qobject_cast<QMessageBox*>(shown);
                   ASSERT_NE(box, nullptr);
                   for (QAbstractButton* button : box->buttons())
                       buttons << button->text();
                   // Enter takes the box's one button, as a user closes it.
                   test::press_key(box, Qt::Key_Return);
               });
    QtDialogs dialogs;
    dialogs.message(BoxKind::Information, QStringLiteral("저장 완료"), QStringLiteral("본문"), nullptr);
    EXPECT_EQ(buttons, QStringList{QStringLiteral("확인")});
}

TEST(QtKorean, AnEntrysContextMenuIsKorean)
{
    test::Window w;
    QLineEdit* entry = w.app->ent_search;
    test::type_text(entry, "12-3");
    entry->selectAll();
    QStringList items;
    // The menu key (or a right click) asks the entry for its menu.
    QContextMenuEvent ask(QContextMenuEvent::Keyboard, entry->rect().center(), entry->mapToGlobal(entry->rect().center()));
    QApplication::sendEvent(entry, &ask);
    QMenu* menu = nullptr;
    ASSERT_TRUE(test::wait_until([&menu] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())); }));
    for (const QAction* action : menu->actions())
        if (!action->isSeparator())
            items << action->text();
    test::press_key(menu, Qt::Key_Escape);
    // Undo, Redo, Cut, Copy, Paste, Delete, Select All: every one in Korean.
    ASSERT_GE(items.size(), 7) << items.join('|').toStdString();
    for (const QString& item : items)
        EXPECT_TRUE(has_hangul(item)) << item.toStdString();
    // The program's own texts stay as they are.
    EXPECT_EQ(w.app->findChild<QAbstractButton*>("btn_search")->text(), QStringLiteral("검색"));
}

}  // namespace
}  // namespace navrik
