#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>

namespace kest {

// A repeating timer whose body runs only while its owner exists. The owner is the
// connection's context object, so once it is destroyed the timer keeps firing and
// nothing runs. The timer itself is not the owner's child for that reason.
template<class Owner>
void weakOwnerTimerCall(QTimer *timer, Owner *owner, void (Owner::*operation)())
{
    QObject::connect(timer, &QTimer::timeout, owner, [owner, operation] { (owner->*operation)(); });
}

// A precise repeating timer, first firing one period after creation, never stopped.
inline QTimer *makeRepeatingTimer(std::chrono::milliseconds period, QObject *parent = nullptr)
{
    auto *timer = new QTimer(parent);
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(period);
    timer->start();
    return timer;
}

// A one-shot deferred call that does nothing once its owner is gone.
template<class Owner>
void weakOwnerCall(std::chrono::milliseconds delay, Owner *owner, void (Owner::*operation)())
{
    QTimer::singleShot(delay, Qt::PreciseTimer, owner, [owner, operation] { (owner->*operation)(); });
}

} // namespace kest
