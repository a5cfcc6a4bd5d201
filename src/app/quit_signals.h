#pragma once

#include <QObject>

#include <functional>

#include <signal.h>

class QSocketNotifier;

namespace kest {

// Ends the helper through its own quit on SIGTERM (logout, `systemctl --user stop`), SIGINT
// and SIGHUP, instead of the default action that leaves children and temporary folders
// behind; one that was ignored when the helper started (SIGHUP under nohup) stays ignored.
// The handler only writes the signal's number into a pipe; a notifier on the main
// thread reads it and runs `quit` there. One per process; made right after the application
// object, so a signal during start-up ends the helper as soon as its event loop runs. Once
// the helper tears down, the signals have their former actions again.
class QuitSignals : public QObject {
public:
    explicit QuitSignals(std::function<void()> quit, QObject *parent = nullptr);
    // Gives the signals back their former actions.
    ~QuitSignals() override;
    QuitSignals(const QuitSignals &) = delete;
    QuitSignals &operator=(const QuitSignals &) = delete;

private:
    void drain();
    void restoreFormerActions();

    std::function<void()> m_quit;
    int m_pipe[2] = {-1, -1};
    QSocketNotifier *m_notifier = nullptr;
    struct sigaction m_former[3] = {};
};

} // namespace kest
