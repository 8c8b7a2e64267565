#include "app/interrupt.h"

#include <QCoreApplication>

#ifdef _WIN32

#include <QMetaObject>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace navrik {
namespace {

// The handler runs on a thread the system starts for it; it may only post to the loop.
QCoreApplication* g_app = nullptr;

BOOL WINAPI on_console_event(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        QMetaObject::invokeMethod(g_app, &QCoreApplication::quit, Qt::QueuedConnection);
        return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        // The system ends the process as soon as this returns: wait here instead, so
        // that main returns the ordinary way (the system's own time limit still holds).
        QMetaObject::invokeMethod(g_app, &QCoreApplication::quit, Qt::QueuedConnection);
        ::Sleep(INFINITE);
        return TRUE;
    default:
        return FALSE;
    }
}

}  // namespace

void quit_on_interrupt(QCoreApplication& app)
{
    g_app = &app;
    ::SetConsoleCtrlHandler(on_console_event, TRUE);
}

}  // namespace navrik

#else  // POSIX

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace navrik {
namespace {

// The write end must be reachable from the signal handler, which takes no argument;
// it is set once before the handlers are installed and never changed.
int g_interrupt_fd = -1;

extern "C" void on_interrupt_signal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_interrupt_fd, &byte, 1);
}

}  // namespace

void quit_on_interrupt(QCoreApplication& app)
{
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        return;  // keep the default action: the program still ends on Ctrl+C
    ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
    ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
    g_interrupt_fd = fds[1];

    auto* notifier = new QSocketNotifier(fds[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [fd = fds[0]] {
        char buffer[16];
        while (::read(fd, buffer, sizeof buffer) > 0) {
        }
        QCoreApplication::quit();
    });

    struct sigaction action {};
    action.sa_handler = on_interrupt_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

}  // namespace navrik

#endif
