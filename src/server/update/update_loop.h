#pragma once

#include "platform/continuous_timer.h"

#include <QObject>
#include <QString>

#include <chrono>

namespace kest {

class UpdateChecker;

// Checks for a newer helper as soon as the main thread is free after start(), then a
// day after each check ends, the day counted on a clock that runs through sleep. Never
// stops.
class UpdateLoop : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds day{86'400};

    explicit UpdateLoop(UpdateChecker &checker, std::chrono::milliseconds period = day, QObject *parent = nullptr);

    // Later calls do nothing.
    void start();
    bool isRunning() const { return running_; }

signals:
    // A check found this newer version (at every check that finds it).
    void found(const QString &version);

private:
    void check();

    UpdateChecker &checker_;
    std::chrono::milliseconds period_;
    ContinuousTimer wait_;
    bool running_ = false;
};

} // namespace kest
