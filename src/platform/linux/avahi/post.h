#pragma once

#include <QCoreApplication>
#include <QPointer>

#include <utility>

namespace kest::avahi {

// Runs `call` on `object` from the event loop, unless the object is gone by
// then. The queued call is not addressed to the object itself, so `call` may
// destroy it.
template <class Object, class Call>
void postTo(Object *object, Call call)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [guard = QPointer<Object>(object), call = std::move(call)]() mutable {
            if (guard)
                call(*guard);
        },
        Qt::QueuedConnection);
}

} // namespace kest::avahi
