#include "app/application.h"

#include "app/diagnostic.h"
#include "app/qt_translation.h"
#include "app/window_face.h"

#include <QFontDatabase>

namespace navrik {

Application::Application(int& argc, char** argv) : QApplication(argc, argv)
{
    // The default Latin face leaves Hangul to a fallback of another size, so lot
    // numbers such as "산 12-1" would mix two sizes; prefer a face that has both.
    setFont(window_face(font(), QFontDatabase::families()));
    install_qt_korean(qt_korean_);
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        print_diagnostic(describe_exception(std::current_exception()));
        return false;
    }
}

}  // namespace navrik
