#include "app/dialogs.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

namespace navrik {

void QtDialogs::message(BoxKind kind, const QString& title, const QString& text, QWidget* parent)
{
    QMessageBox::Icon icon = QMessageBox::Information;
    if (kind == BoxKind::Warning)
        icon = QMessageBox::Warning;
    else if (kind == BoxKind::Error)
        icon = QMessageBox::Critical;
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    // Box texts carry lot numbers and library messages: never let Qt guess rich text.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

std::optional<QString> QtDialogs::open_file(QWidget* parent, const QString& title,
                                            const QStringList& filters)
{
    QFileDialog dialog(parent, title);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(filters);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen.front();
}

bool QtDialogs::open_url(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

}  // namespace navrik
