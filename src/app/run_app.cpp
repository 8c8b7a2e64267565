#include "app/run_app.h"

#include "app/diagnostic.h"
#include "app/dialogs.h"

#include <QApplication>

namespace navrik {

int run_app(const WindowFactory& make_window, Dialogs& dialogs)
{
    QString failure;
    try {
        const std::unique_ptr<QWidget> window = make_window();
        window->show();
        QApplication::exec();
        return 0;
    } catch (...) {
        failure = describe_exception(std::current_exception());
    }
    // The window is gone by now; the box stands on its own.
    print_diagnostic(failure);
    dialogs.message(BoxKind::Error, QStringLiteral("치명적 오류"), failure, nullptr);
    return 0;
}

}  // namespace navrik
