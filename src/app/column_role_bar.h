#pragma once

// The columns of a pasted work order, one drop-down each with its role (무시,
// 소재지, 지번, 산, 본번, 부번, 지목, PNU), under the column's number and header.
// Keys, mouse and assistive tools pick a role as in the window's other drop-downs.

#include "lotlist/lot_table.h"

#include <QScrollArea>
#include <vector>

class QComboBox;
class QLabel;

namespace navrik {

class ColumnRoleBar final : public QScrollArea {
    Q_OBJECT
public:
    explicit ColumnRoleBar(QWidget* parent);

    // One drop-down per role, showing it; `titles` names the columns (header cells
    // or a first row), one a column where it has any.
    void show_roles(const ColumnRoles& roles, const QStringList& titles);

    const std::vector<QComboBox*>& combos() const { return combos_; }

Q_SIGNALS:
    // The user picked `role` for `column`.
    void role_chosen(qsizetype column, navrik::ColumnRole role);

private:
    void rebuild(qsizetype columns);

    std::vector<QComboBox*> combos_;
    std::vector<QLabel*> labels_;
};

}  // namespace navrik
