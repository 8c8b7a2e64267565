// "지번 목록으로 추가": a work order's list of lot numbers matched in one step. The
// index behind it is built at the first list, so a load costs nothing more, and is
// dropped whenever the parcel list goes.

#include "app/app.h"
#include "app/dialogs.h"
#include "app/lot_list_dialog.h"
#include "app/path_drop.h"
#include "app/parcel_list_view.h"
#include "common/error.h"
#include "lotlist/list_file.h"
#include "lotlist/lot_index.h"
#include "lotlist/lot_match.h"
#include "lotlist/lot_workbook.h"
#include "places/legal_dong_table.h"
#include "places/pnu.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>

namespace navrik {

namespace {
const QString TITLE = QStringLiteral("지번 목록");
}

void App::_wire_lot_list()
{
    auto* paste = new QAction(QStringLiteral("지번 목록 붙여넣기…"), lst_right);
    paste->setObjectName(QStringLiteral("act_paste_lot_list"));
    auto* open = new QAction(QStringLiteral("지번 목록 파일 열기…"), lst_right);
    open->setObjectName(QStringLiteral("act_open_lot_list"));
    // The keys work in the list itself; the menu shows them.
    paste->setShortcut(QKeySequence::Paste);
    open->setShortcut(QKeySequence::Open);
    connect(paste, &QAction::triggered, this, &App::on_paste_lot_list);
    connect(open, &QAction::triggered, this, &App::on_open_lot_list_file);
    lst_right->set_list_actions({paste, open});
    connect(lst_right, &ParcelListView::paste_requested, this, &App::on_paste_lot_list);
    connect(lst_right, &ParcelListView::open_requested, this, &App::on_open_lot_list_file);
    // A list file dragged onto "선택된 지번" opens as "지번 목록 파일 열기…" would open it.
    accept_list_path_drops(lst_right->viewport(), [this](const QString& path) { _open_lot_list_file(path); });
}

void App::on_paste_lot_list()
{
    if (_items.empty()) {
        _show_box({BoxKind::Warning, TITLE, QStringLiteral("지적도를 먼저 로드하세요.")});
        return;
    }
    _open_lot_list(QGuiApplication::clipboard()->text());
}

void App::on_open_lot_list_file()
{
    if (_items.empty()) {
        _show_box({BoxKind::Warning, TITLE, QStringLiteral("지적도를 먼저 로드하세요.")});
        return;
    }
    const QString patterns = QStringLiteral("*.txt *.csv *.tsv ") + workbook_patterns().join(u' ');
    const std::optional<QString> path =
        dialogs_->open_file(this, QStringLiteral("지번 목록 파일 열기"),
                            {QStringLiteral("지번 목록 (%1)").arg(patterns), QStringLiteral("All files (*.*)")});
    if (path)
        _open_lot_list_file(*path);
}

namespace {

// The list a file holds: a workbook's sheets, or the text of a list file.
struct ListFile {
    QString text;
    Workbook workbook;
};

ListFile read_any_list_file(const QString& path)
{
    ListFile file;
    if (is_workbook_path(path))
        file.workbook = read_workbook(path);
    else
        file.text = read_list_file(path);
    return file;
}

}  // namespace

void App::_open_lot_list_file(const QString& path)
{
    if (_items.empty()) {
        _show_box({BoxKind::Warning, TITLE, QStringLiteral("지적도를 먼저 로드하세요.")});
        return;
    }
    ListFile file;
    try {
        file = read_any_list_file(path);
    } catch (const Error& e) {
        _show_box({BoxKind::Error, QStringLiteral("지번 목록 파일 읽기 실패"), e.message()});
        return;
    }
    if (lot_list_dialog_)
        lot_list_dialog_->show_list(file.text, std::move(file.workbook));
    else
        _open_lot_list(file.text, std::move(file.workbook));
}

void App::_open_lot_list(const QString& text, Workbook workbook)
{
    if (lot_list_dialog_)
        return;  // modal: only the one
    // Maps without a PNU column need no names and never load the table.
    const bool pnu = pnu_column(_items.attribute_columns()).has_value();
    const std::shared_ptr<const LegalDongTable> dongs =
        pnu ? _legal_dong_table() : std::make_shared<const LegalDongTable>();
    if (!lot_index_)
        lot_index_ = std::make_shared<const LotIndex>(_items, *dongs);
    lot_list_dialog_ = new LotListDialog(lot_index_, dongs, text, this, std::move(workbook));
    lot_list_dialog_->setAttribute(Qt::WA_DeleteOnClose);
    connect(lot_list_dialog_, &LotListDialog::list_file_dropped, this, &App::_open_lot_list_file);
    connect(lot_list_dialog_, &QDialog::finished, this, [this](int result) {
        if (result == QDialog::Accepted)
            _add_lot_list();
        lot_list_dialog_ = nullptr;  // it deletes itself
    });
    lot_list_dialog_->show();
}

void App::_add_lot_list()
{
    if (!lot_list_dialog_)
        return;
    const LotMatchModel& model = lot_list_dialog_->model();
    const ListAddResult result = add_checked_to_selection(model.matches(), model.rows(), _right_idx);
    _refresh_right();
    _set_status(list_add_status(result));
}

void App::_lot_index_drop()
{
    // The index holds the parcel list it was built on; a new list needs a new one,
    // and the old one would only add to the next load's peak memory. An open dialog
    // (a load scheduled just before it opened) would add positions of the old list.
    if (lot_list_dialog_)
        lot_list_dialog_->reject();
    lot_index_.reset();
}

}  // namespace navrik
