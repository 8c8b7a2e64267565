/*
 * Shows a drop-down per column and reports a user's pick through role_chosen, leaving the change
 * of roles to the listener. show_roles rebuilds the row when the column count differs, then fills
 * it in. combos_ and labels_ are indexed by column and point at widgets the row owns.
 */
#include "app/column_role_bar.h"

#include "app/accessible_pick.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QScrollBar>

namespace navrik {

ColumnRoleBar::ColumnRoleBar(QWidget* parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("bar_columns"));
    setAccessibleName(QStringLiteral("열 역할"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);  // the drop-downs take the keys
}

void ColumnRoleBar::rebuild(qsizetype columns)
{
    // The old row may hold the drop-down whose pick got us here: it goes once that is done.
    if (QWidget* old = takeWidget())
        old->deleteLater();
    // These pointers die with the old row, so they are dropped along with it.
    combos_.clear();
    labels_.clear();
    auto* row = new QWidget(this);
    auto* grid = new QGridLayout(row);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(2);
    for (qsizetype c = 0; c < columns; ++c) {
        auto* label = new QLabel(row);
        label->setTextFormat(Qt::PlainText);
        auto* combo = new QComboBox(row);
        combo->setObjectName(QStringLiteral("cmb_column_%1").arg(c + 1));
        combo->setAccessibleName(QStringLiteral("%1열 역할").arg(c + 1));
        // Items go in by role number, so an item's index is its role; the pick handler and
        // show_roles both cast on that.
        for (int role = 0; role < COLUMN_ROLE_COUNT; ++role)
            combo->addItem(column_role_name(ColumnRole(role)));
        combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        label->setBuddy(combo);
        accept_accessible_picks(combo);
        // activated comes from the user's picks, not from setCurrentIndex, so show_roles sets off
        // no role_chosen.
        connect(combo, &QComboBox::activated, this,
                [this, c](int index) { Q_EMIT role_chosen(c, ColumnRole(index)); });
        grid->addWidget(label, 0, int(c));
        grid->addWidget(combo, 1, int(c));
        labels_.push_back(label);
        combos_.push_back(combo);
    }
    // An empty last column takes the spare width and keeps the drop-downs together.
    grid->setColumnStretch(int(columns), 1);
    setWidget(row);
    // Leaves room for the scroll bar, so it does not cover the drop-downs when the columns
    // overflow.
    setFixedHeight(row->sizeHint().height() + horizontalScrollBar()->sizeHint().height());
}

void ColumnRoleBar::show_roles(const ColumnRoles& roles, const QStringList& titles)
{
    if (roles.size() != combos_.size())
        rebuild(qsizetype(roles.size()));
    for (std::size_t c = 0; c < roles.size(); ++c) {
        combos_[c]->setCurrentIndex(int(roles[c]));
        // A long header or cell would push the other columns out of sight.
        const QString title = qsizetype(c) < titles.size() ? titles[qsizetype(c)].simplified() : QString();
        // Ten characters stay whole; eleven become the first nine and an ellipsis.
        const QString shown = title.size() > 10 ? title.left(9) + u'…' : title;
        labels_[c]->setText(QStringLiteral("%1열 %2").arg(c + 1).arg(shown).trimmed());
        labels_[c]->setToolTip(title);
        combos_[c]->setAccessibleDescription(title);
    }
}

}  // namespace navrik
