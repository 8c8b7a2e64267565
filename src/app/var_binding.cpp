#include "app/var_binding.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTextDocument>

namespace navrik {

void bind(TextVar& var, QLineEdit* entry)
{
    entry->setText(var.get());
    // textEdited: typing, deleting, pasting; never the program's setText.
    QObject::connect(entry, &QLineEdit::textEdited, entry,
                     [&var](const QString& text) { var.set(text); });
    var.observe([entry](const QString& value) {
        if (entry->text() != value)
            entry->setText(value);
    });
}

void bind(BoolVar& var, QCheckBox* box)
{
    box->setChecked(var.get());
    QObject::connect(box, &QCheckBox::clicked, box, [&var](bool checked) { var.set(checked); });
    var.observe([box](bool value) {
        if (box->isChecked() != value)
            box->setChecked(value);
    });
}

void show_combo_text(QComboBox* combo, const QString& text)
{
    const int index = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (combo->currentIndex() != index)
        combo->setCurrentIndex(index);
}

void bind(TextVar& var, QComboBox* combo)
{
    show_combo_text(combo, var.get());
    // Connected before any command on `activated`, so the command reads the new value.
    QObject::connect(combo, &QComboBox::activated, combo,
                     [&var, combo](int index) { var.set(combo->itemText(index)); });
    var.observe([combo](const QString& value) { show_combo_text(combo, value); });
}

void bind_display(TextVar& var, QLabel* label)
{
    // The status line is clipped at the window's edge; the tip shows it whole.
    // Tool tips guess rich text, so the text goes in escaped.
    auto show = [label](const QString& value) {
        label->setText(value);
        label->setToolTip(Qt::convertFromPlainText(value, Qt::WhiteSpaceNoWrap));
    };
    show(var.get());
    var.observe(show);
}

}  // namespace navrik
