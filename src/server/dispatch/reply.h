#pragma once

#include "protocol/wire.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <utility>

namespace kest::dispatch {

// Runs `work` on the main thread of `owner` (the server), from any thread; dropped once
// the owner is gone.
template<class Work>
void onMainThread(QObject *owner, Work &&work)
{
    QMetaObject::invokeMethod(owner, std::forward<Work>(work), Qt::QueuedConnection);
}

// A direct reply to the link that asked, written only while that link still exists; a
// link that was dropped meanwhile is cancelled and would discard it anyway.
inline void reply(const QPointer<Wire> &link, const Message &message)
{
    if (link)
        link->send(message);
}

} // namespace kest::dispatch
