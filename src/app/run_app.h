#pragma once

#include <QWidget>
#include <functional>
#include <memory>

namespace navrik {

class Dialogs;

using WindowFactory = std::function<std::unique_ptr<QWidget>()>;

// Builds the main window, shows it and runs the event loop until it is closed.
// A failure while building or escaping the loop is printed to standard error and
// then shown, with the same text, in the box "치명적 오류". Always returns 0.
int run_app(const WindowFactory& make_window, Dialogs& dialogs);

}  // namespace navrik
