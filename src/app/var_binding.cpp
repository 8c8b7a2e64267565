#include "app/var_binding.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QTextDocument>

#include <memory>

namespace navrik {

namespace {

// Set while a binding writes a value into its own widget: the widget's change signal
// that follows is that write's echo, not a new write, and must not notify the value's
// observers a second time (the path entry would schedule a second load).
using EchoFlag = std::shared_ptr<bool>;

}  // namespace

void bind(TextVar& var, QLineEdit* entry)
{
    entry->setText(var.get());
    const EchoFlag echo = std::make_shared<bool>(false);
    // textChanged, not textEdited: an edit made through the accessibility interface
    // (screen readers, voice input, on-screen keyboards, automation) goes through
    // setText and raises only textChanged. Every change of the text is a write.
    QObject::connect(entry, &QLineEdit::textChanged, entry, [&var, echo](const QString& text) {
        if (!*echo)
            var.set(text);
    });
    var.observe([entry, echo](const QString& value) {
        if (entry->text() == value)
            return;
        const QScopedValueRollback<bool> writing(*echo, true);
        entry->setText(value);
    });
}

void bind(BoolVar& var, QCheckBox* box)
{
    box->setChecked(var.get());
    const EchoFlag echo = std::make_shared<bool>(false);
    // toggled, not clicked: the accessibility interface's toggle action changes the
    // state without a click.
    QObject::connect(box, &QCheckBox::toggled, box, [&var, echo](bool checked) {
        if (!*echo)
            var.set(checked);
    });
    var.observe([box, echo](bool value) {
        if (box->isChecked() == value)
            return;
        const QScopedValueRollback<bool> writing(*echo, true);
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
