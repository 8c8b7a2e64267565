#include "app/interrupt.h"

#include <QCoreApplication>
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
