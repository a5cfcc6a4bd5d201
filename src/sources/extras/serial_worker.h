#pragma once

#include <QString>
#include <QThread>

#include <functional>

class QObject;

namespace kest {

// One named low-priority thread that runs the bodies posted to it one at a time, in the order
// they were posted. Destroying the worker waits for the body that is running; the bodies
// still waiting are dropped.
class SerialWorker {
public:
    explicit SerialWorker(const QString &name);
    ~SerialWorker();
    SerialWorker(const SerialWorker &) = delete;
    SerialWorker &operator=(const SerialWorker &) = delete;

    void post(std::function<void()> body);

private:
    QThread thread_;
    QObject *context_ = nullptr;
};

} // namespace kest
