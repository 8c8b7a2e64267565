#pragma once

// "지번 목록으로 추가": shows a list of lot numbers matched against the map and lets
// the user check which parcels to add. Matching and adding are the lot-list core's;
// this dialog shows the rows and keeps the check marks.

#include "lotlist/lot_match.h"
#include "lotlist/lot_workbook.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableView;

namespace navrik {

class ColumnRoleBar;
class LegalDongTable;
class LotIndex;

// The rows of "대조 결과": 입력, 결과, 필지 (checkable where there is a parcel).
class LotMatchModel final : public QAbstractTableModel {
public:
    LotMatchModel(std::shared_ptr<const LotIndex> index, std::shared_ptr<const LegalDongTable> dongs,
                  QObject* parent = nullptr);

    void set_matches(std::vector<LineMatch> matches);
    const std::vector<LineMatch>& matches() const { return matches_; }
    const std::vector<MatchRow>& rows() const { return rows_; }

    static constexpr int PARCEL_COLUMN = 2;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QString parcel_text(qsizetype position) const;

    std::shared_ptr<const LotIndex> index_;
    std::shared_ptr<const LegalDongTable> dongs_;
    std::vector<LineMatch> matches_;
    std::vector<MatchRow> rows_;
};

class LotListDialog final : public QDialog {
    Q_OBJECT
public:
    // `index` is the map's; `dongs` names the addresses in "필지". A list opened from a
    // workbook comes as `workbook`, its first sheet shown; `text` is then not read.
    LotListDialog(std::shared_ptr<const LotIndex> index, std::shared_ptr<const LegalDongTable> dongs,
                  const QString& text, QWidget* parent, Workbook workbook = {});

    // "대조": reads the text as a table and matches it with the region chosen, by the
    // roles the user gave its columns while it keeps their number, else by those
    // recognised.
    void on_match();
    // A role picked for a column: matched again with it.
    void on_role_chosen(qsizetype column, ColumnRole role);
    // "시트": the workbook's sheet `sheet` shown and matched, its columns recognised anew.
    void on_sheet_chosen(int sheet);
    // Another list in place of the one shown (a file dropped on the dialog, read).
    void show_list(const QString& text, Workbook workbook);

Q_SIGNALS:
    // A list file dropped on the dialog; the window reads it.
    void list_file_dropped(const QString& path);

public:

    const LotMatchModel& model() const { return *model_; }

    QPlainTextEdit* txt_list = nullptr;
    QLabel* lbl_sheet = nullptr;
    QComboBox* cmb_sheet = nullptr;  // shown for a workbook of several sheets
    QComboBox* cmb_region = nullptr;
    ColumnRoleBar* bar_columns = nullptr;
    QLabel* lbl_columns = nullptr;
    QTableView* tbl_result = nullptr;
    QPushButton* btn_match = nullptr;
    QPushButton* btn_add = nullptr;
    QPushButton* btn_cancel = nullptr;

private:
    std::shared_ptr<const LotIndex> index_;
    LotMatchModel* model_;
    ColumnRoles roles_;   // the columns as last read
    ColumnRoles chosen_;  // the user's corrections; empty while there are none
    Workbook workbook_;
    // The sheet shown: its cells keep what the workbook held (numbers, dates) while
    // the list's text is the sheet's own; an edited text is read as text.
    LotTable sheet_table_;
    QString sheet_text_;
    bool from_sheet_ = false;
};

}  // namespace navrik
