#pragma once

// Everything the window shows modally or hands to the desktop goes through this
// seam, so tests can see each box (kind, title, text) in order with the status line.

#include "common/notice.h"

#include <QString>
#include <QStringList>
#include <optional>

class QUrl;
class QWidget;

namespace navrik {

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // A modal box; returns when the user has closed it.
    virtual void message(BoxKind kind, const QString& title, const QString& text, QWidget* parent) = 0;
    // A modal file-open dialog; the chosen file's full path, or nothing when cancelled.
    virtual std::optional<QString> open_file(QWidget* parent, const QString& title,
                                             const QStringList& filters) = 0;
    // A modal file-save dialog opened on `default_path` (its folder and name); the
    // chosen path, or nothing when cancelled. It asks before a file is replaced.
    virtual std::optional<QString> save_file(QWidget* parent, const QString& title, const QString& default_path,
                                             const QStringList& filters) = 0;
    // Hands an address to the user's web browser; false when no browser took it.
    virtual bool open_url(const QUrl& url) = 0;
    // A modal list of `items` (shown as plain text) to pick one from: its row, or
    // nothing when the user cancels.
    virtual std::optional<int> choose_item(QWidget* parent, const QString& title, const QStringList& items) = 0;
};

// The real thing: QMessageBox (plain text only), QFileDialog, QDesktopServices, and a
// QListWidget in a dialog of its own.
class QtDialogs final : public Dialogs {
public:
    void message(BoxKind kind, const QString& title, const QString& text, QWidget* parent) override;
    std::optional<QString> open_file(QWidget* parent, const QString& title,
                                     const QStringList& filters) override;
    std::optional<QString> save_file(QWidget* parent, const QString& title, const QString& default_path,
                                     const QStringList& filters) override;
    bool open_url(const QUrl& url) override;
    std::optional<int> choose_item(QWidget* parent, const QString& title, const QStringList& items) override;
};

}  // namespace navrik
