/*
 * Matches a list of lots, given as text or as a workbook sheet, against an index and shows the
 * result as rows with check boxes. The list becomes a table, its columns get roles that are either
 * recognised or chosen by the user, and the table is compared with the index for the selected
 * region. Every new match runs this whole path and replaces the model's rows, including their
 * check marks. The text of the shown sheet is kept beside its table, so that an edit in the text
 * field can be noticed.
 */
#include "app/lot_list_dialog.h"

#include "app/accessible_pick.h"
#include "app/column_role_bar.h"
#include "app/path_drop.h"
#include "lotlist/lot_columns.h"
#include "lotlist/lot_index.h"
#include "places/legal_dong_table.h"
#include "preview/parcel_address.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTableView>

namespace navrik {

// Both tables must be non-null, since parcel_text reads through them directly; shared ownership
// keeps them alive as long as the model.
LotMatchModel::LotMatchModel(std::shared_ptr<const LotIndex> index, std::shared_ptr<const LegalDongTable> dongs,
                             QObject* parent)
    : QAbstractTableModel(parent), index_(std::move(index)), dongs_(std::move(dongs))
{
}

void LotMatchModel::set_matches(std::vector<LineMatch> matches)
{
    beginResetModel();
    matches_ = std::move(matches);
    // Built from the member, because the argument has just been moved from. Rows refer to matches_
    // by position, so both vectors change inside the same reset.
    rows_ = match_rows(matches_);
    endResetModel();
}

int LotMatchModel::rowCount(const QModelIndex& parent) const
{
    // A table has no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : int(rows_.size());
}

int LotMatchModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 3;
}

QString LotMatchModel::parcel_text(qsizetype position) const
{
    const FeatureItems& items = index_->items();
    QString text = items.name_raw(position);
    if (index_->has_pnu()) {
        // Not every position need yield an address; without one the bare name is shown.
        if (const std::optional<QString> address = parcel_address(*dongs_, items, position))
            text += QStringLiteral("  (") + *address + u')';
    }
    return text;
}

QVariant LotMatchModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(rows_.size()))
        return {};
    const MatchRow& row = rows_[std::size_t(index.row())];
    // row.line is a position in matches_, and the row is only meaningful with the vector it was
    // made from.
    const LineMatch& match = matches_[std::size_t(row.line)];
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        switch (index.column()) {
        case 0:
            return match.text;
        case 1:
            return match_result_text(match);
        case PARCEL_COLUMN:
            // A negative parcel marks a row without a parcel: its cell is empty and, by the tests
            // below and in flags, has no check box.
            return row.parcel >= 0 ? parcel_text(row.parcel) : QString();
        }
    }
    if (role == Qt::CheckStateRole && index.column() == PARCEL_COLUMN && row.parcel >= 0)
        return row.checked ? Qt::Checked : Qt::Unchecked;
    return {};
}

bool LotMatchModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Refuses everything but the check mark of a row that has a parcel; flags offers a check box
    // under the same conditions, and the two must stay in step.
    if (role != Qt::CheckStateRole || !index.isValid() || index.column() != PARCEL_COLUMN ||
        index.row() >= int(rows_.size()) || rows_[std::size_t(index.row())].parcel < 0)
        return false;
    // Only the full check state counts: Qt::Checked is 2, so a partial state of 1 is stored as
    // unchecked.
    rows_[std::size_t(index.row())].checked = value.toInt() == Qt::Checked;
    Q_EMIT dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

Qt::ItemFlags LotMatchModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == PARCEL_COLUMN && index.row() < int(rows_.size()) &&
        rows_[std::size_t(index.row())].parcel >= 0)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

QVariant LotMatchModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // The order follows the column numbers used in data(), and the range test below must match the
    // length of this array.
    static const char16_t* const names[] = {u"입력", u"결과", u"필지"};
    return section >= 0 && section < 3 ? QString::fromUtf16(names[section]) : QVariant();
}

namespace {

// A click or a key, or the focus coming to the table (which moves its current cell).
bool is_input(QEvent::Type type)
{
    return is_user_input(type) || type == QEvent::FocusIn;
}

}  // namespace

// Qt offers a table cell to assistive tools with one action, "toggle", which selects
// or unselects the cell; a check box in the cell stays out of reach. Here a change of
// selection that no input event makes (a tool's toggle) flips the check mark of each
// checkable cell it touches, as a click on the box does. Mouse and keys keep Qt's own
// handling; the selection itself means nothing in this table.
class LotResultView final : public QTableView {
public:
    explicit LotResultView(QWidget* parent) : QTableView(parent) {}

    void setModel(QAbstractItemModel* model) override
    {
        // The base call creates a new selection model, so the connection can only be made after
        // it.
        QTableView::setModel(model);
        connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
                [this](const QItemSelection& selected, const QItemSelection& deselected) {
                    if (in_input_)
                        return;
                    // Cells that lose their selection are flipped as well: one toggle selects a
                    // cell and checks it, the next unselects it and clears the check.
                    for (const QItemSelection* change : {&selected, &deselected})
                        for (const QModelIndex& index : change->indexes())
                            flip(index);
                });
    }

protected:
    bool event(QEvent* e) override
    {
        // The old value is kept in the condition so that an event handled inside an input event
        // still counts as input. A press sets the flag to true, a nested repaint leaves it true,
        // and the rollback restores false once the press is done.
        const QScopedValueRollback<bool> input(in_input_, in_input_ || is_input(e->type()));
        return QTableView::event(e);
    }
    bool viewportEvent(QEvent* e) override
    {
        // Mouse events arrive through the viewport and keys through event(), so both entry points
        // have to set the flag.
        const QScopedValueRollback<bool> input(in_input_, in_input_ || is_input(e->type()));
        return QTableView::viewportEvent(e);
    }

private:
    void flip(const QModelIndex& index)
    {
        // Selecting a cell in the text columns, or one without a parcel, changes nothing.
        if (!(index.flags() & Qt::ItemIsUserCheckable))
            return;
        const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        model()->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }

    bool in_input_ = false;
};

namespace {

// Returns the widget with its own type, so that creating, naming and storing it fit in one
// expression.
template <typename W>
W* named(W* widget, const char* object_name, const QString& accessible_name)
{
    widget->setObjectName(QString::fromLatin1(object_name));
    widget->setAccessibleName(accessible_name);
    return widget;
}

}  // namespace

// model_ is built from the member index_, since the argument has been moved from by then; index_
// must therefore be declared before model_ in the class.
LotListDialog::LotListDialog(std::shared_ptr<const LotIndex> index, std::shared_ptr<const LegalDongTable> dongs,
                             const QString& text, QWidget* parent, Workbook workbook)
    : QDialog(parent),
      index_(std::move(index)),
      model_(new LotMatchModel(index_, std::move(dongs), this)),
      workbook_(std::move(workbook))
{
    setObjectName(QStringLiteral("lot_list_dialog"));
    setWindowTitle(QStringLiteral("지번 목록으로 추가"));
    setWindowModality(Qt::ApplicationModal);
    resize(820, 520);

    auto* grid = new QGridLayout(this);
    auto* list_label = new QLabel(QStringLiteral("지번 목록"), this);
    txt_list = named(new QPlainTextEdit(this), "txt_list", list_label->text());
    txt_list->setLineWrapMode(QPlainTextEdit::NoWrap);
    list_label->setBuddy(txt_list);

    auto* sheet_label = lbl_sheet = new QLabel(QStringLiteral("시트"), this);
    cmb_sheet = named(new QComboBox(this), "cmb_sheet", sheet_label->text());
    cmb_sheet->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    sheet_label->setBuddy(cmb_sheet);
    accept_accessible_picks(cmb_sheet);
    // A list file dragged in from the file manager replaces the list, wherever it lands.
    const auto dropped = [this](const QString& path) { Q_EMIT list_file_dropped(path); };
    // The dialog does not read the file; it only emits the path, and a receiver has to load it and
    // call show_list.
    accept_list_path_drops(this, dropped);
    // The text field handles drops itself, so its viewport has to be registered separately.
    accept_list_path_drops(txt_list->viewport(), dropped);

    auto* region_label = new QLabel(QStringLiteral("지역"), this);
    cmb_region = named(new QComboBox(this), "cmb_region", region_label->text());
    // Must stay the first entry, because on_match takes index 0 to mean all regions.
    cmb_region->addItem(REGION_ALL);
    cmb_region->addItems(index_->region_names());
    cmb_region->setEnabled(index_->has_pnu());
    cmb_region->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    region_label->setBuddy(cmb_region);
    accept_accessible_picks(cmb_region);

    bar_columns = new ColumnRoleBar(this);
    lbl_columns = new QLabel(this);
    lbl_columns->setObjectName(QStringLiteral("lbl_columns"));
    lbl_columns->setTextFormat(Qt::PlainText);

    auto* result_label = new QLabel(QStringLiteral("대조 결과"), this);
    tbl_result = named(new LotResultView(this), "tbl_result", result_label->text());
    tbl_result->setModel(model_);
    tbl_result->setSelectionBehavior(QAbstractItemView::SelectItems);
    tbl_result->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tbl_result->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tbl_result->setWordWrap(false);
    tbl_result->verticalHeader()->hide();
    tbl_result->horizontalHeader()->setStretchLastSection(true);
    tbl_result->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    result_label->setBuddy(tbl_result);

    btn_match = named(new QPushButton(QStringLiteral("대조"), this), "btn_match", QStringLiteral("대조"));
    btn_add = named(new QPushButton(QStringLiteral("추가"), this), "btn_add", QStringLiteral("추가"));
    btn_cancel = named(new QPushButton(QStringLiteral("취소"), this), "btn_cancel", QStringLiteral("취소"));
    // Push buttons in a dialog are auto-default and take over Enter while focused; with this off,
    // Enter stays with btn_add.
    btn_match->setAutoDefault(false);
    btn_cancel->setAutoDefault(false);
    btn_add->setDefault(true);

    auto* region_row = new QHBoxLayout;
    region_row->addWidget(region_label);
    region_row->addWidget(cmb_region, 1);
    region_row->addWidget(btn_match);

    auto* list_row = new QHBoxLayout;
    list_row->addWidget(list_label);
    list_row->addStretch(1);
    list_row->addWidget(sheet_label);
    list_row->addWidget(cmb_sheet);

    grid->addLayout(list_row, 0, 0);
    grid->addLayout(region_row, 0, 1);
    // The list spans rows 1 to 4, beside the column bar, the roles text, the result label and the
    // table; row 4 alone stretches, so spare height goes to the table.
    grid->addWidget(txt_list, 1, 0, 4, 1);
    grid->addWidget(bar_columns, 1, 1);
    grid->addWidget(lbl_columns, 2, 1);
    grid->addWidget(result_label, 3, 1);
    grid->addWidget(tbl_result, 4, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 3);
    grid->setRowStretch(4, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btn_add);
    buttons->addWidget(btn_cancel);
    grid->addLayout(buttons, 5, 0, 1, 2);

    connect(btn_match, &QPushButton::clicked, this, &LotListDialog::on_match);
    // activated reports only choices by the user, so filling the boxes from code does not start a
    // match.
    connect(cmb_region, &QComboBox::activated, this, &LotListDialog::on_match);
    connect(cmb_sheet, &QComboBox::activated, this, &LotListDialog::on_sheet_chosen);
    connect(bar_columns, &ColumnRoleBar::role_chosen, this, &LotListDialog::on_role_chosen);
    connect(btn_add, &QPushButton::clicked, this, &QDialog::accept);
    connect(btn_cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Has to come last, since it runs a match that uses the model and the widgets made above. The
    // by-value parameter takes the workbook out of workbook_ before show_list assigns the member
    // again.
    show_list(text, std::move(workbook_));
    tbl_result->setFocus();
}

void LotListDialog::show_list(const QString& text, Workbook workbook)
{
    workbook_ = std::move(workbook);
    // Nothing of the former list may survive: neither its sheet table nor the roles chosen for its
    // columns.
    from_sheet_ = false;
    chosen_.clear();
    cmb_sheet->clear();
    for (const WorkbookSheet& sheet : workbook_.sheets)
        cmb_sheet->addItem(sheet.name);
    // With a single sheet there is nothing to choose, yet its table is still read from the sheet.
    lbl_sheet->setVisible(workbook_.sheets.size() > 1);
    cmb_sheet->setVisible(workbook_.sheets.size() > 1);
    // The text counts only when there are no sheets; otherwise the first sheet replaces it.
    if (workbook_.sheets.empty()) {
        txt_list->setPlainText(text);
        on_match();
    } else {
        on_sheet_chosen(0);
    }
}

void LotListDialog::on_sheet_chosen(int sheet)
{
    if (sheet < 0 || std::size_t(sheet) >= workbook_.sheets.size())
        return;
    const WorkbookSheet& shown = workbook_.sheets[std::size_t(sheet)];
    // The table is read from the cells themselves, and on_match uses it for as long as the text
    // field still shows this sheet's text.
    sheet_table_ = read_lot_table(shown);
    sheet_text_ = sheet_text(shown);
    from_sheet_ = true;
    txt_list->setPlainText(sheet_text_);
    // Roles chosen for another sheet's columns must not be applied to this one, so they go before
    // the match.
    chosen_.clear();
    on_match();
}

void LotListDialog::on_match()
{
    LotTable typed;
    // One typed character makes the texts differ and the field is parsed instead; taking it back
    // makes them equal and the sheet's table is used again.
    const bool sheet = from_sheet_ && txt_list->toPlainText() == sheet_text_;
    if (!sheet)
        typed = read_lot_table(txt_list->toPlainText());
    // A reference, so the sheet's table is not copied; typed is declared outside the condition so
    // that it lives as long as this.
    const LotTable& table = sheet ? sheet_table_ : typed;
    // chosen_ holds one role for each column, so roles chosen for 3 columns are dropped when the
    // table now has 4, and recognition takes over again.
    if (qsizetype(chosen_.size()) != table.columns)
        chosen_.clear();
    roles_ = chosen_.empty() ? recognise_columns(table, *index_) : chosen_;
    QStringList titles;
    // The first row supplies the titles, whether or not it is a heading; an empty table gives
    // none.
    if (!table.rows.empty())
        titles = table.rows.front().cells;
    bar_columns->show_roles(roles_, titles);
    // Keys go from "대조" through the columns to the result, whenever the columns are made.
    QWidget* before = btn_match;
    // With two columns the chain is btn_match, first box, second box, tbl_result; with none,
    // btn_match leads straight to the table.
    for (QComboBox* combo : bar_columns->combos()) {
        setTabOrder(before, combo);
        before = combo;
    }
    setTabOrder(before, tbl_result);
    lbl_columns->setText(columns_text(roles_));

    // Index 0 is the entry for all regions and -1 means no selection; both search everywhere.
    const QString region = cmb_region->currentIndex() <= 0 ? REGION_ALL : cmb_region->currentText();
    model_->set_matches(match_table(*index_, table, roles_, region));
    // Measured after the new rows are in; the last column needs no measuring because it stretches.
    tbl_result->resizeColumnToContents(0);
    tbl_result->resizeColumnToContents(1);
    // Only the keyboard's place: a change of selection here would be a check.
    if (model_->rowCount() > 0)
        tbl_result->selectionModel()->setCurrentIndex(model_->index(0, LotMatchModel::PARCEL_COLUMN),
                                                       QItemSelectionModel::NoUpdate);
}

void LotListDialog::on_role_chosen(qsizetype column, ColumnRole role)
{
    // Starts from the roles on display, recognised ones included, so the first correction fixes
    // the other columns at what was shown.
    ColumnRoles roles = with_role(roles_, column, role);
    if (roles == roles_)
        return;  // the role shown picked again: nothing to correct
    // From here on recognition is skipped, until a new list, another sheet or a different number
    // of columns clears the choice.
    chosen_ = std::move(roles);
    on_match();
}

}  // namespace navrik
