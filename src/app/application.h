#pragma once

#include <QApplication>

namespace navrik {

// The program's QApplication. Qt does not carry exceptions through its event loop,
// so a failure that a command handler leaves uncaught is stopped at the dispatch:
// printed to standard error, and the loop goes on with the window as it was.
class Application : public QApplication {
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace navrik
