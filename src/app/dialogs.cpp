#include "app/dialogs.h"

#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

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

namespace {

// The file the user chose, or nothing when the dialog was cancelled.
std::optional<QString> run_file_dialog(QFileDialog& dialog)
{
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen.front();
}

}  // namespace

std::optional<QString> QtDialogs::open_file(QWidget* parent, const QString& title,
                                            const QStringList& filters)
{
    QFileDialog dialog(parent, title);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(filters);
    return run_file_dialog(dialog);
}

namespace {

// "Google Earth KMZ (*.kmz)" -> "kmz": the suffix a name typed without one gets.
QString suffix_of_filter(const QString& filter)
{
    const qsizetype star = filter.indexOf(QStringLiteral("*."));
    if (star < 0)
        return {};
    qsizetype end = star + 2;
    while (end < filter.size() && filter[end].isLetterOrNumber())
        ++end;
    return filter.mid(star + 2, end - star - 2);
}

}  // namespace

std::optional<QString> QtDialogs::save_file(QWidget* parent, const QString& title, const QString& default_path,
                                            const QStringList& filters)
{
    QFileDialog dialog(parent, title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(filters);
    const QFileInfo offered(default_path);
    if (!offered.path().isEmpty())
        dialog.setDirectory(offered.absolutePath());
    dialog.selectFile(offered.fileName());
    // The filter the offered name matches, and its suffix for a name typed bare.
    for (const QString& filter : filters)
        if (suffix_of_filter(filter).compare(offered.suffix(), Qt::CaseInsensitive) == 0) {
            dialog.selectNameFilter(filter);
            break;
        }
    dialog.setDefaultSuffix(offered.suffix());
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
        dialog.setDefaultSuffix(suffix_of_filter(filter));
    });
    return run_file_dialog(dialog);
}

bool QtDialogs::open_url(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

std::optional<int> QtDialogs::choose_item(QWidget* parent, const QString& title, const QStringList& items)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(title);
    auto* layout = new QVBoxLayout(&dialog);
    // List items are plain text: names from an archive are never read as markup.
    auto* list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("lst_choice"));
    list->setAccessibleName(title);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->addItems(items);
    list->setCurrentRow(0);
    list->setMinimumWidth(qMin(list->sizeHintForColumn(0) + 40, 900));
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("확인"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("취소"));
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // A double click or Enter on a row takes it, as in a file dialog.
    QObject::connect(list, &QListWidget::itemActivated, &dialog, &QDialog::accept);
    list->setFocus();
    if (dialog.exec() != QDialog::Accepted || list->currentRow() < 0)
        return std::nullopt;
    return list->currentRow();
}

}  // namespace navrik
