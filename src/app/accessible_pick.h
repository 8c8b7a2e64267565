#pragma once

#include <QEvent>

class QComboBox;

namespace navrik {

// Qt offers a drop-down's entries to assistive tools as the rows of its popup list;
// a tool picks one by selecting its row (the row's toggle action, or the list's row
// selection), with the popup closed or opened by the tool. Qt itself only marks the
// row selected and leaves the drop-down as it was. After this call such a selection
// is a pick, as a click on the entry is: the popup closes, the entry becomes current
// and `activated` (and `textActivated`) is raised once, from the event loop, so the
// tool's call returns before any command runs. Mouse, keys and the program's own
// changes are left as they were.
void accept_accessible_picks(QComboBox* combo);

// Whether an event of this type is a person's input through mouse, keys, touch or an
// input method, as opposed to what an assistive tool's call makes happen. Enter, leave
// and hover are not: they come when a popup opens under the pointer.
bool is_user_input(QEvent::Type type);

}  // namespace navrik
