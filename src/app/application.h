#pragma once

#include <QApplication>
#include <QTranslator>

namespace navrik {

// The program's QApplication, with a face that has Hangul and Qt's own texts in Korean.
// Qt does not carry exceptions through its event loop, so a failure that a command
// handler leaves uncaught is stopped at the dispatch: printed to standard error, and
// the loop goes on with the window as it was.
class Application : public QApplication {
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

private:
    QTranslator qt_korean_;  // Qt's own texts, for the life of the application
};

}  // namespace navrik
