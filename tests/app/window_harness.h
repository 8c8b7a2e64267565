#pragma once

// Drives the main window as the user's events do, and records in one log every box,
// file dialog, browser request and status write, in the order they happen.

#include "app/app.h"
#include "app/dialogs.h"

#include <QMimeData>
#include <QStringList>
#include <QUrl>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <streambuf>

class QAbstractButton;
class QComboBox;
class QWidget;

// Readable QStrings in failure messages.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace navrik::test {

// Log lines: "box|warning|title|text", "status|text", "open_file|title|filter;filter",
// "save_file|title|default path|filter;filter",
// "open_url|address", "choose_item|title|item;item".
class RecordingDialogs final : public Dialogs {
public:
    explicit RecordingDialogs(QStringList& log) : log_(log) {}

    void message(BoxKind kind, const QString& title, const QString& text, QWidget* parent) override;
    std::optional<QString> open_file(QWidget* parent, const QString& title,
                                     const QStringList& filters) override;
    std::optional<QString> save_file(QWidget* parent, const QString& title, const QString& default_path,
                                     const QStringList& filters) override;
    bool open_url(const QUrl& url) override;
    std::optional<int> choose_item(QWidget* parent, const QString& title, const QStringList& items) override;

    std::deque<std::optional<QString>> file_answers;  // one per dialog; empty: cancel
    std::deque<std::optional<QString>> save_answers;  // one per save dialog; empty: cancel
    std::deque<std::optional<int>> item_answers;      // one per list; empty: cancel
    std::optional<QString> url_failure;               // open_url throws this when set
    QWidget* last_parent = nullptr;

private:
    QStringList& log_;
};

QString box_line(BoxKind kind, const QString& title, const QString& text);
QString status_line(const QString& text);

// A window with its recorder; the log also gets every write of status_var. Load
// percentages depend on the machine's speed, so they are off unless a test turns
// them on (progress_after_ms = 0 shows them from the first moment).
struct Window {
    Window();
    // The window made by `make` (as start-up makes it) with the recorder as its dialogs.
    explicit Window(const std::function<std::unique_ptr<App>(Dialogs*)>& make);
    ~Window();
    QStringList log;
    RecordingDialogs dialogs{log};
    std::unique_ptr<App> app;

    // The log lines from `from` on.
    QStringList log_since(qsizetype from) const { return log.mid(from); }
    QStringList rows(const QWidget* list) const;
    // Writes `table` as the legal-dong table in `folder`/res and has the window read it there.
    void use_legal_dong_table(const QString& folder, const QByteArray& table);
    // Writes `path` into "지적도(SHP)" as typing would and waits for the load it schedules.
    void load(const QString& path);
    // The preview and map window, once one of the lists has opened it.
    PreviewWindow* preview_window() const;
};

// Processes events until `done` holds; false if it never did within a generous bound.
bool wait_until(const std::function<bool()>& done, int limit_ms = 10000);
// Runs the event loop until every load that was scheduled so far has run: a one-shot
// timer of the same delay set now expires after all of them.
void run_scheduled_loads();

void type_text(QWidget* widget, const QString& text);  // key by key
void press_key(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void click(QWidget* widget);                             // first mouse button, press and release
void double_click_row(QWidget* list, int row);
void select_rows(QWidget* list, const std::vector<int>& rows);
// Opens the drop-down's list and picks entry `index` with the Enter key, as a user does.
void pick_entry(QComboBox* combo, int index);
// Drags `data` from another program onto the middle of `target` and lets go; whether
// the target took the drop.
bool drag_and_drop(QWidget* target, const QMimeData& data);

// Captures what is written to std::cerr while alive.
class CerrCapture {
public:
    CerrCapture();
    ~CerrCapture();
    QString text() const;

private:
    std::ostringstream buffer_;
    std::streambuf* previous_;
};

}  // namespace navrik::test
