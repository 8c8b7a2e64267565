#pragma once

// Two-way bindings between option values and their widgets. The widget writes the
// value only on the user's own edits (textEdited, clicked, activated), and the value
// updates the widget only where it differs, so neither side echoes the other.

#include "app/observable_value.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace navrik {

void bind(TextVar& var, QLineEdit* entry);
void bind(BoolVar& var, QCheckBox* box);
// A read-only drop-down shows the entry whose text equals the value, or none.
void bind(TextVar& var, QComboBox* combo);
// Show the value's text in the label (display only).
void bind_display(TextVar& var, QLabel* label);

// Shows the entry of a read-only drop-down whose text equals `text` (none if absent).
void show_combo_text(QComboBox* combo, const QString& text);

}  // namespace navrik
