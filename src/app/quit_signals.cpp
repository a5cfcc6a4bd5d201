#include "app/quit_signals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace kest {

namespace {

constexpr int quitSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The pipe's writing end, set before the handler is installed and cleared after it is gone.
volatile sig_atomic_t quitPipe = -1;

extern "C" void onQuitSignal(int number)
{
    const int saved = errno;
    const char byte = char(number);
    // Async-signal-safe; a full pipe already holds a request to quit.
    [[maybe_unused]] const ssize_t written = ::write(quitPipe, &byte, 1);
    errno = saved;
}

} // namespace

QuitSignals::QuitSignals(std::function<void()> quit, QObject *parent) : QObject(parent), m_quit(std::move(quit))
{
    if (::pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return; // the signals keep their default action
    quitPipe = m_pipe[1];
    m_notifier = new QSocketNotifier(m_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitSignals::drain);

    struct sigaction action = {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < 3; ++i) {
        // A signal ignored by whoever started the helper (SIGHUP under nohup) stays ignored.
        if (::sigaction(quitSignals[i], nullptr, &m_former[i]) == 0 && m_former[i].sa_handler == SIG_IGN)
            continue;
        ::sigaction(quitSignals[i], &action, &m_former[i]);
    }
    // Once the helper tears down, nothing reads the pipe any more: a second end signal (a
    // user who will not wait, or the session's follow-up) ends the process at once.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &QuitSignals::restoreFormerActions);
}

void QuitSignals::restoreFormerActions()
{
    for (int i = 0; i < 3; ++i)
        ::sigaction(quitSignals[i], &m_former[i], nullptr);
}

QuitSignals::~QuitSignals()
{
    if (m_pipe[0] < 0)
        return;
    restoreFormerActions();
    quitPipe = -1;
    delete m_notifier;
    ::close(m_pipe[0]);
    ::close(m_pipe[1]);
}

void QuitSignals::drain()
{
    char bytes[16];
    while (::read(m_pipe[0], bytes, sizeof bytes) > 0) {
    }
    if (m_quit)
        m_quit();
}

} // namespace kest
