#pragma once

#include <QObject>

#include <chrono>

class QSocketNotifier;

namespace kest {

// A one-shot timer on a clock that keeps counting while the computer sleeps, for waits
// of a day that must not stretch by the time spent asleep. Main thread.
class ContinuousTimer : public QObject {
    Q_OBJECT
public:
    explicit ContinuousTimer(QObject *parent = nullptr);
    ~ContinuousTimer() override;

    // (Re)starts the wait; timeout() follows once `interval` has passed.
    void start(std::chrono::milliseconds interval);

signals:
    void timeout();

private:
    int fd_ = -1;
    QSocketNotifier *notifier_ = nullptr;
};

} // namespace kest
