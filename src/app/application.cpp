#include "app/application.h"

#include "app/diagnostic.h"

namespace navrik {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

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
