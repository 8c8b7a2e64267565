#pragma once

// Two-way bindings between option values and their widgets. An entry or a check box
// and its value are one thing: every change of the widget's state is a write of the
// value, however it was made (keys, mouse, paste, drop, undo, input method, the
// accessibility interface). A drop-down writes its value on the user's pick only. A
// write of the value updates the widget where it differs, and that update is not
// written back, so each write notifies the value's observers once.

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
