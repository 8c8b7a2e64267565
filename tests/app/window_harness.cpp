/*
 * Implements the harness that drives the window with synthetic Qt events and turns its requests to
 * the outside into log lines. A Window hands its RecordingDialogs to the App it makes, and both
 * the recorder and the status observer append to the one log, so a test can compare the exact
 * order of boxes, file dialogs and status texts. Dialog answers come from queues the test fills
 * beforehand. Input helpers send events straight to a widget, while loads run from the event loop
 * and need the waiting functions before their results can be checked.
 */
#include "window_harness.h"

#include "app/parcel_list_view.h"
#include "app/preview_window.h"
#include "common/error.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDropEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QThread>
#include <QTimer>

#include <iostream>
#include <limits>

namespace navrik::test {

QString box_line(BoxKind kind, const QString& title, const QString& text)
{
    const char* name = kind == BoxKind::Information ? "info" : kind == BoxKind::Warning ? "warning" : "error";
    // The three-argument form of arg() substitutes in one pass, so a title or text that itself
    // contains "%2" is logged as it is.
    return QStringLiteral("box|%1|%2|%3").arg(QLatin1String(name), title, text);
}

QString status_line(const QString& text)
{
    return QStringLiteral("status|") + text;
}

void RecordingDialogs::message(BoxKind kind, const QString& title, const QString& text, QWidget* parent)
{
    last_parent = parent;
    log_ << box_line(kind, title, text);
}

namespace {

// The next answer, or a cancel once the test's answers are used up.
template <typename T>
std::optional<T> take_answer(std::deque<std::optional<T>>& answers)
{
    // A queued empty optional also means cancel, but for that one dialog only: with the queue
    // {nullopt, "a.shp"} the first dialog is cancelled and the second gets "a.shp".
    if (answers.empty())
        return std::nullopt;
    std::optional<T> answer;
    answer.swap(answers.front());
    answers.pop_front();
    return answer;
}

}  // namespace

std::optional<QString> RecordingDialogs::open_file(QWidget* parent, const QString& title,
                                                   const QStringList& filters)
{
    last_parent = parent;
    log_ << QStringLiteral("open_file|%1|%2").arg(title, filters.join(QLatin1Char(';')));
    return take_answer(file_answers);
}

std::optional<QString> RecordingDialogs::save_file(QWidget* parent, const QString& title,
                                                   const QString& default_path, const QStringList& filters)
{
    last_parent = parent;
    log_ << QStringLiteral("save_file|%1|%2|%3").arg(title, default_path, filters.join(QLatin1Char(';')));
    return take_answer(save_answers);
}

bool RecordingDialogs::open_url(const QUrl& url)
{
    // Logged before the throw, so a failed attempt leaves its line too.
    log_ << QStringLiteral("open_url|") + url.toString();
    if (url_failure)
        throw Error(*url_failure);
    return true;
}

std::optional<int> RecordingDialogs::choose_item(QWidget* parent, const QString& title, const QStringList& items)
{
    last_parent = parent;
    log_ << QStringLiteral("choose_item|%1|%2").arg(title, items.join(QLatin1Char(';')));
    return take_answer(item_answers);
}

Window::Window() : Window([](Dialogs* dialogs) { return std::make_unique<App>(dialogs); }) {}

// Members are built in the order log, dialogs, app, so the recorder exists when `make` receives
// its address. They are destroyed in reverse: the App goes first, while the recorder and the log
// it writes to still live.
Window::Window(const std::function<std::unique_ptr<App>(Dialogs*)>& make) : app(make(&dialogs))
{
    app->progress_after_ms = std::numeric_limits<int>::max();
    // Attached after `make` has returned, so the observer does not see status writes made while
    // the window was being built. It captures `this`, so the Window has to stay at its address.
    app->status_var.observe([this](const QString& text) { log << status_line(text); });
    app->show();
}

Window::~Window() = default;

void Window::use_legal_dong_table(const QString& folder, const QByteArray& table)
{
    const QString res = QDir(folder).filePath(QStringLiteral("res"));
    QDir().mkpath(res);
    QFile file(QDir(res).filePath(QStringLiteral("legal-dong-codes.tsv")));
    // A failed ASSERT leaves only this function; the calling test runs on, with help_places still
    // unchanged.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(table), table.size());
    // The lambda keeps its own copy of the path. The file is closed when this function returns, so
    // the table is complete on disk for reads after that.
    app->help_places = [res] { return HelpPlaces{res, {}, {}}; };
}

void Window::load(const QString& path)
{
    app->shp_path_var.set(path);
    // Setting the path only schedules the load; without running the event loop the caller would
    // still see the old state.
    run_scheduled_loads();
}

PreviewWindow* Window::preview_window() const
{
    const auto all = app->findChildren<PreviewWindow*>(QStringLiteral("preview_window"));
    // The name and the type must both match. A second window is recorded as a failure, yet the
    // first one found is still returned.
    EXPECT_LE(all.size(), 1);
    return all.isEmpty() ? nullptr : all.front();
}

QStringList Window::rows(const QWidget* list) const
{
    QStringList out;
    // `list` must be an item view, as the cast result is used unchecked. Only the display text of
    // column 0 is read.
    const auto* view = qobject_cast<const QAbstractItemView*>(list);
    for (int r = 0; r < view->model()->rowCount(); ++r)
        out << view->model()->index(r, 0).data().toString();
    return out;
}

bool wait_until(const std::function<bool()>& done, int limit_ms)
{
    QElapsedTimer clock;
    clock.start();
    // The condition is tested before the clock, so one that already holds returns true without
    // processing events, even with a limit of 0.
    while (!done()) {
        if (clock.elapsed() > limit_ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents returns at once when nothing is pending; the short sleep keeps the loop
        // from spinning while a timer runs down.
        QThread::msleep(2);
    }
    return true;
}

void run_scheduled_loads()
{
    bool passed = false;
    QObject guard;
    // A precise timer, since a coarse one may fire early and overtake the loads. If the wait gives
    // up first, destroying `guard` cancels the shot, so the lambda cannot write to `passed` after
    // it is gone.
    QTimer::singleShot(50, Qt::PreciseTimer, &guard, [&passed] { passed = true; });
    wait_until([&passed] { return passed; });
}

void type_text(QWidget* widget, const QString& text)
{
    for (const QChar c : text) {
        // The key code is 0 because entries insert the event's text. Each QChar is one UTF-16
        // unit, so a character outside the basic plane would arrive as two events.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

void press_key(QWidget* widget, int key, Qt::KeyboardModifiers modifiers)
{
    // These events carry no text, so they suit keys such as Return; use type_text for characters.
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(widget, &release);
}

namespace {

void send_mouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButton button)
{
    // Qt reports the buttons still down after the event, so a release names its button but holds
    // none.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(at), target->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

}  // namespace

void click(QWidget* widget)
{
    const QPoint centre = widget->rect().center();
    send_mouse(widget, QEvent::MouseButtonPress, centre, Qt::LeftButton);
    send_mouse(widget, QEvent::MouseButtonRelease, centre, Qt::LeftButton);
}

bool drag_and_drop(QWidget* target, const QMimeData& data)
{
    const QPoint at(target->width() / 2, target->height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    // Drop events start out ignored, so a target that does not answer the move counts as refusing.
    // As in a real drag, a refused move is followed by no drop.
    if (!move.isAccepted())
        return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

void double_click_row(QWidget* list, int row)
{
    auto* view = qobject_cast<QAbstractItemView*>(list);
    const QPoint at = view->visualRect(view->model()->index(row, 0)).center();
    // visualRect is in viewport coordinates, and the viewport is what receives mouse input in an
    // item view.
    QWidget* port = view->viewport();
    send_mouse(port, QEvent::MouseButtonPress, at, Qt::LeftButton);
    send_mouse(port, QEvent::MouseButtonRelease, at, Qt::LeftButton);
    // Qt delivers the second press of a double click as this event in place of a normal press, so
    // the sequence is press, release, double click, release.
    send_mouse(port, QEvent::MouseButtonDblClick, at, Qt::LeftButton);
    send_mouse(port, QEvent::MouseButtonRelease, at, Qt::LeftButton);
}

void select_rows(QWidget* list, const std::vector<int>& rows)
{
    // Ctrl+click per row, as a user gathers rows in an extended selection.
    auto* view = qobject_cast<QAbstractItemView*>(list);
    // Ctrl+click toggles a row, so the selection has to start empty. For the same reason {2, 2}
    // leaves row 2 unselected.
    view->clearSelection();
    QWidget* port = view->viewport();
    for (int row : rows) {
        const QPoint at = view->visualRect(view->model()->index(row, 0)).center();
        // Built here because send_mouse sends no modifiers.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), port->mapToGlobal(QPointF(at)),
                          Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier);
        QApplication::sendEvent(port, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), port->mapToGlobal(QPointF(at)),
                            Qt::LeftButton, Qt::NoButton, Qt::ControlModifier);
        QApplication::sendEvent(port, &release);
    }
}

void pick_entry(QComboBox* combo, int index)
{
    combo->showPopup();
    QAbstractItemView* view = combo->view();
    view->setCurrentIndex(combo->model()->index(index, 0));
    // Confirming in the popup makes the combo box report a user's choice, which a plain
    // setCurrentIndex on it would not do.
    press_key(view, Qt::Key_Return);
    QCoreApplication::processEvents();
}

// buffer_ is declared before previous_, so it is already built when its stream buffer is
// installed.
CerrCapture::CerrCapture() : previous_(std::cerr.rdbuf(buffer_.rdbuf())) {}

CerrCapture::~CerrCapture()
{
    // Runs before buffer_ is destroyed, so std::cerr is not left pointing at a dead buffer. Nested
    // captures must end in reverse order, as each restores the buffer it found.
    std::cerr.rdbuf(previous_);
}

QString CerrCapture::text() const
{
    return QString::fromStdString(buffer_.str());
}

}  // namespace navrik::test
